#include "FieldType.h"

#include <utility>

#include "tarnkit/PrimitiveTypes.h"

namespace corvanite {
namespace kern {

FieldType::FieldType(std::string name, Smp::PrimitiveTypeKind kind, const Smp::Uuid& uuid)
    : name(std::move(name)), kind(kind), uuid(uuid) {}

FieldType FieldType::primitive(Smp::PrimitiveTypeKind kind) {
    return FieldType(Smp::toString(kind), kind, tarnkit::PrimitiveTypes::UuidOf(kind));
}

}  // namespace kern
}  // namespace corvanite
