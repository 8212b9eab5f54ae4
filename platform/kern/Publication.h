#pragma once
#include "OutputRegistry.h"
#include "Smp/IPublication.h"
#include "tarnkit/Collection.h"

namespace corvanite {
namespace kern {

struct FieldFlags;

// The receiver to which one component (or one structure field) publishes its fields; it
// creates and owns the fields, in publication order. A name may be published more than once:
// each publication is a field of its own, and a look-up by name finds the first. An empty
// name, a null address and a kind without fixed-size values in an array throw
// std::invalid_argument.
class Publication : public Smp::IPublication {
  public:
    Publication(Smp::IObject* owner, OutputRegistry& outputs);
    ~Publication() override;

#define CORVANITE_PUBLISH_FIELD(T)                                                            \
    void PublishField(Smp::String8 name, Smp::String8 description, Smp::T* address,           \
                      Smp::ViewKind view, Smp::Bool state, Smp::Bool input, Smp::Bool output) \
        override;
    CORVANITE_PUBLISH_FIELD(Char8)
    CORVANITE_PUBLISH_FIELD(Bool)
    CORVANITE_PUBLISH_FIELD(Int8)
    CORVANITE_PUBLISH_FIELD(UInt8)
    CORVANITE_PUBLISH_FIELD(Int16)
    CORVANITE_PUBLISH_FIELD(UInt16)
    CORVANITE_PUBLISH_FIELD(Int32)
    CORVANITE_PUBLISH_FIELD(UInt32)
    CORVANITE_PUBLISH_FIELD(Int64)
    CORVANITE_PUBLISH_FIELD(UInt64)
    CORVANITE_PUBLISH_FIELD(Float32)
    CORVANITE_PUBLISH_FIELD(Float64)
#undef CORVANITE_PUBLISH_FIELD

    void PublishField(Smp::String8 name, Smp::String8 description, void* address,
                      const Smp::Uuid& typeUuid, Smp::ViewKind view, Smp::Bool state,
                      Smp::Bool input, Smp::Bool output) override;
    void PublishArray(Smp::String8 name, Smp::String8 description, Smp::Int64 count, void* address,
                      Smp::PrimitiveTypeKind type, Smp::ViewKind view, Smp::Bool state,
                      Smp::Bool input, Smp::Bool output) override;
    Smp::IPublication* PublishStructure(Smp::String8 name, Smp::String8 description,
                                        Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                                        Smp::Bool output) override;

    // A field by name; "a.b" is the member b of the structure field a.
    Smp::IField* GetField(Smp::String8 fullName) const override;
    const Smp::FieldCollection* GetFields() const override {
        return &fields_;
    }

  private:
    void publishSimple(Smp::String8 name, Smp::String8 description, void* address,
                       Smp::PrimitiveTypeKind kind, const FieldFlags& flags);
    // Creates a field of class F, or its output variant when the flags say output.
    template <typename F, typename... Args>
    F* add(Smp::String8 name, Smp::String8 description, const FieldFlags& flags, Args&&... args);
    static void requireName(Smp::String8 name);
    static void requireAddress(Smp::String8 name, const void* address);

    Smp::IObject* owner_;
    OutputRegistry& outputs_;
    tarnkit::OwnedCollection<Smp::IField> fields_;
};

}  // namespace kern
}  // namespace corvanite
