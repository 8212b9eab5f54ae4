#pragma once
#include "Smp/IField.h"
#include "Smp/Uuid.h"

namespace Smp {

// The receiver to which a component publishes its fields. Every address must stay valid for
// as long as the simulator may use the field.
class IPublication {
  public:
    virtual ~IPublication() = default;

#define SMP_PUBLISH_FIELD(T)                                                       \
    virtual void PublishField(String8 name, String8 description, T* address,       \
                              ViewKind view = ViewKind::VK_All, Bool state = true, \
                              Bool input = false, Bool output = false) = 0;
    SMP_PUBLISH_FIELD(Char8)
    SMP_PUBLISH_FIELD(Bool)
    SMP_PUBLISH_FIELD(Int8)
    SMP_PUBLISH_FIELD(UInt8)
    SMP_PUBLISH_FIELD(Int16)
    SMP_PUBLISH_FIELD(UInt16)
    SMP_PUBLISH_FIELD(Int32)
    SMP_PUBLISH_FIELD(UInt32)
    SMP_PUBLISH_FIELD(Int64)
    SMP_PUBLISH_FIELD(UInt64)
    SMP_PUBLISH_FIELD(Float32)
    SMP_PUBLISH_FIELD(Float64)
#undef SMP_PUBLISH_FIELD

    // A field of a registered type: tarnkit::StringType::UuidString publishes a std::string as
    // a text field (simple, kind PTK_String8); a uuid of no known type publishes a field whose
    // type has the kind PTK_None and which stores no byte.
    virtual void PublishField(String8 name, String8 description, void* address,
                              const Uuid& typeUuid, ViewKind view = ViewKind::VK_All,
                              Bool state = true, Bool input = false, Bool output = false) = 0;

    // A simple-array field of `count` elements of the kind, contiguous at the address.
    virtual void PublishArray(String8 name, String8 description, Int64 count, void* address,
                              PrimitiveTypeKind type, ViewKind view = ViewKind::VK_All,
                              Bool state = true, Bool input = false, Bool output = false) = 0;

    // A structure field; its members are published to the receiver returned, which lives as
    // long as the field. The structure field is neither simple nor an array: it stores and
    // restores the bytes of its members in publication order.
    virtual IPublication* PublishStructure(String8 name, String8 description,
                                           ViewKind view = ViewKind::VK_All, Bool state = true,
                                           Bool input = false, Bool output = false) = 0;

    virtual IField* GetField(String8 fullName) const = 0;
    virtual const FieldCollection* GetFields() const = 0;
};

}  // namespace Smp
