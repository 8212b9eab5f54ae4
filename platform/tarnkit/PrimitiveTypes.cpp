/*
 * Maps a primitive kind to its type uuid; PTK_None and numbers outside 1 to PTK_String8 give a
 * default-constructed Uuid.
 */
#include "tarnkit/PrimitiveTypes.h"

#include "TypeUuid.h"

namespace tarnkit {
namespace PrimitiveTypes {

Smp::Uuid UuidOf(Smp::PrimitiveTypeKind kind) {
    const auto number = static_cast<Smp::Int32>(kind);
    const auto last = static_cast<Smp::Int32>(Smp::PrimitiveTypeKind::PTK_String8);
    return number > 0 && number <= last ? typeUuid(number) : Smp::Uuid();
}

}  // namespace PrimitiveTypes
}  // namespace tarnkit
