#pragma once
#include "Smp/PrimitiveTypes.h"
#include "Smp/Uuid.h"

namespace tarnkit {

// The type uuid of the primitive kind of that number: a fixed prefix, the number in the last
// byte. A constant expression, so that the uuids are set before any library code runs.
constexpr Smp::Uuid typeUuid(Smp::Int32 kindNumber) {
    return Smp::Uuid({0x6b, 0x3d, 0x2f, 0x41, 0x8c, 0x17, 0x5a, 0x04, 0x9e, 0x62, 0x00, 0x00, 0x00,
                      0x00, 0x00, static_cast<Smp::UInt8>(kindNumber)});
}

}  // namespace tarnkit
