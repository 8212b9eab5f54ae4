#pragma once
#include <cstddef>

#include "Smp/AnySimple.h"
#include "Smp/IStorageReader.h"
#include "Smp/PrimitiveTypes.h"

namespace corvanite {
namespace kern {

// Values of primitive kinds stored at raw addresses in native byte order.
class PrimitiveValue {
  public:
    // Bytes of one value of the kind; 0 for PTK_None, PTK_String8 and unknown kinds.
    static std::size_t sizeOf(Smp::PrimitiveTypeKind kind);
    static Smp::AnySimple read(Smp::PrimitiveTypeKind kind, const void* address);
    // Throws std::invalid_argument when the value's kind is not the kind.
    static void requireKind(Smp::PrimitiveTypeKind kind, const Smp::AnySimple& value);
    // Throws as requireKind does.
    static void write(Smp::PrimitiveTypeKind kind, void* address, const Smp::AnySimple& value);
    // Restores `count` values of the kind at the address from the reader's bytes. A Bool holds
    // 0 or 1 whatever byte it is given: any other than 0 is true.
    static void restore(Smp::IStorageReader* reader, Smp::PrimitiveTypeKind kind, void* address,
                        Smp::UInt64 count);
    // Throws std::invalid_argument for a kind without fixed-size values.
    static void requireFixedSize(Smp::PrimitiveTypeKind kind, const char* fieldName);
};

}  // namespace kern
}  // namespace corvanite
