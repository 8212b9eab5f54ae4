/*
 * Receives a component's field publications and turns each one into a field object owned by
 * fields_, kept in publication order. Every Publish call goes through the add template, which
 * checks the name, builds the output variant when the output flag is set (handing it the shared
 * OutputRegistry), and appends the field. A typed or uuid-based publication becomes a SimpleField,
 * TextField or OpaqueField depending on its type. An array becomes an ArrayField, and a structure
 * becomes a StructureField whose nested publication shares the same registry. GetField resolves
 * dotted names through the members of structure fields.
 */
#include "Publication.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "ArrayField.h"
#include "Field.h"
#include "OpaqueField.h"
#include "OutputField.h"
#include "SimpleField.h"
#include "StructureField.h"
#include "TextField.h"
#include "tarnkit/PrimitiveTypes.h"
#include "tarnkit/StringType.h"

namespace corvanite {
namespace kern {

namespace {

using Kind = Smp::PrimitiveTypeKind;

// The fixed-size kind whose type uuid this is; PTK_None for any other uuid.
Kind fixedSizeKindOf(const Smp::Uuid& uuid) {
    // Walks the kinds numerically from PTK_Char8 to PTK_DateTime and asks tarnkit for each one's
    // uuid. The first kind whose uuid matches wins.
    for (Smp::Int32 k = static_cast<Smp::Int32>(Kind::PTK_Char8);
         k <= static_cast<Smp::Int32>(Kind::PTK_DateTime); ++k) {
        if (tarnkit::PrimitiveTypes::UuidOf(static_cast<Kind>(k)) == uuid) {
            return static_cast<Kind>(k);
        }
    }
    return Kind::PTK_None;
}

// requireAddress runs before requireName in several paths, so a null name must still produce a
// readable message.
std::string nameOf(Smp::String8 name) {
    return name != nullptr ? name : "";
}

}  // namespace

Publication::Publication(Smp::IObject* owner, OutputRegistry& outputs)
    : owner_(owner), outputs_(outputs) {}

Publication::~Publication() = default;

template <typename F, typename... Args>
F* Publication::add(Smp::String8 name, Smp::String8 description, const FieldFlags& flags,
                    Args&&... args) {
    requireName(name);
    // The output variant takes the registry as its first argument. In both branches, the name,
    // description, owner, flags and any extra arguments go on to the field's constructor.
    F* field = flags.output ? new OutputField<F>(outputs_, name, description, owner_, flags,
                                                 std::forward<Args>(args)...)
                            : new F(name, description, owner_, flags, std::forward<Args>(args)...);
    // Always appends a new field, even when a field of the same name already exists.
    fields_.append(field);
    return field;
}

void Publication::requireName(Smp::String8 name) {
    if (name == nullptr || *name == '\0') {
        throw std::invalid_argument("a field needs a name");
    }
}

void Publication::requireAddress(Smp::String8 name, const void* address) {
    if (address == nullptr) {
        throw std::invalid_argument("field '" + nameOf(name) + "' has a null address");
    }
}

void Publication::publishSimple(Smp::String8 name, Smp::String8 description, void* address,
                                Kind kind, const FieldFlags& flags) {
    requireAddress(name, address);
    add<SimpleField>(name, description, flags, kind, address);
}

// Each typed overload maps its Smp type to the PTK kind of the same name. For example, Smp::Int32*
// gives PTK_Int32.
#define CORVANITE_PUBLISH_FIELD(T)                                                               \
    void Publication::PublishField(Smp::String8 name, Smp::String8 description, Smp::T* address, \
                                   Smp::ViewKind view, Smp::Bool state, Smp::Bool input,         \
                                   Smp::Bool output) {                                           \
        publishSimple(name, description, address, Kind::PTK_##T, {view, state, input, output});  \
    }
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

void Publication::PublishField(Smp::String8 name, Smp::String8 description, void* address,
                               const Smp::Uuid& typeUuid, Smp::ViewKind view, Smp::Bool state,
                               Smp::Bool input, Smp::Bool output) {
    const FieldFlags flags{view, state, input, output};
    requireAddress(name, address);
    // The string type is checked first, and its address is then taken to point at a std::string.
    if (typeUuid == tarnkit::StringType::UuidString) {
        add<TextField>(name, description, flags, static_cast<std::string*>(address));
        return;
    }
    // Any other uuid that names a fixed-size primitive becomes a SimpleField of that kind. An
    // unknown uuid gives an OpaqueField, which is not given the address.
    const Kind kind = fixedSizeKindOf(typeUuid);
    if (kind != Kind::PTK_None) {
        add<SimpleField>(name, description, flags, kind, address);
    } else {
        add<OpaqueField>(name, description, flags, typeUuid);
    }
}

void Publication::PublishArray(Smp::String8 name, Smp::String8 description, Smp::Int64 count,
                               void* address, Kind type, Smp::ViewKind view, Smp::Bool state,
                               Smp::Bool input, Smp::Bool output) {
    // A negative size is refused before any address check.
    if (count < 0) {
        throw std::invalid_argument("array field '" + nameOf(name) + "' has a negative size");
    }
    // A zero-length array may have a null address.
    if (count > 0) {
        requireAddress(name, address);
    }
    add<ArrayField>(name, description, {view, state, input, output}, type,
                    static_cast<Smp::UInt64>(count), address);
}

Smp::IPublication* Publication::PublishStructure(Smp::String8 name, Smp::String8 description,
                                                 Smp::ViewKind view, Smp::Bool state,
                                                 Smp::Bool input, Smp::Bool output) {
    // Returns the structure's own publication, so the caller publishes the structure's members
    // into it.
    return add<StructureField>(name, description, {view, state, input, output}, outputs_)
        ->members();
}

Smp::IField* Publication::GetField(Smp::String8 fullName) const {
    if (fullName == nullptr) {
        return nullptr;
    }
    const char* dot = std::strchr(fullName, '.');
    if (dot == nullptr) {
        // A name without a dot is looked up directly among this publication's fields.
        return fields_.at(fullName);
    }
    // Only the part before the first dot is matched here. The rest, including any further dots,
    // goes to the structure's members, so "a.b.c" resolves one level per call. A head that names a
    // field other than a structure gives null.
    const std::string head(fullName, dot);
    auto* structure = dynamic_cast<StructureField*>(fields_.at(head.c_str()));
    return structure != nullptr ? structure->members()->GetField(dot + 1) : nullptr;
}

}  // namespace kern
}  // namespace corvanite
