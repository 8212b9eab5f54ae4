/*
 * Builds field types. primitive() names the type after its kind and takes the uuid that
 * tarnkit::PrimitiveTypes gives that kind, so fields of the same kind report the same type
 * identity.
 */
#include "FieldType.h"

#include <utility>

#include "tarnkit/PrimitiveTypes.h"

namespace corvanite {
namespace kern {

FieldType::FieldType(std::string name, Smp::PrimitiveTypeKind kind, const Smp::Uuid& uuid)
    : name_(std::move(name)), kind_(kind), uuid_(uuid) {}

FieldType FieldType::primitive(Smp::PrimitiveTypeKind kind) {
    return FieldType(Smp::toString(kind), kind, tarnkit::PrimitiveTypes::UuidOf(kind));
}

}  // namespace kern
}  // namespace corvanite
