/*
 * The uuid of the String8 type, equal to what UuidOf gives for PTK_String8.
 */
#include "tarnkit/StringType.h"

#include "TypeUuid.h"

namespace tarnkit {
namespace StringType {

const Smp::Uuid UuidString = typeUuid(static_cast<Smp::Int32>(Smp::PrimitiveTypeKind::PTK_String8));

}  // namespace StringType
}  // namespace tarnkit
