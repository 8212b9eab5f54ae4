#pragma once
#include "Smp/PrimitiveTypes.h"
#include "Smp/Uuid.h"

namespace tarnkit {
namespace PrimitiveTypes {

// The type uuid of a primitive type, with which a field of that type is published; the nil
// uuid for PTK_None and values outside the enumeration. UuidOf(PTK_String8) is
// StringType::UuidString.
Smp::Uuid UuidOf(Smp::PrimitiveTypeKind kind);

}  // namespace PrimitiveTypes
}  // namespace tarnkit
