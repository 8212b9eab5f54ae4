/*
 * Reads and writes single values of fixed-size primitive kinds at raw addresses by copying bytes
 * with memcpy. sizeOf gives the byte width that restore and requireFixedSize rely on. read wraps
 * the copied bytes in an AnySimple tagged with the given kind. write first checks that the value's
 * kind matches, then copies out the union member for that kind.
 */
#include "PrimitiveValue.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace corvanite {
namespace kern {

namespace {

using Kind = Smp::PrimitiveTypeKind;

// memcpy, rather than a pointer cast, keeps the access valid at any alignment of the address.
template <typename T>
Smp::AnySimple readAs(Kind kind, const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return Smp::AnySimple(kind, value);
}

template <typename T>
void writeAs(void* address, const T& value) {
    std::memcpy(address, &value, sizeof value);
}

}  // namespace

// A size of 0 marks a kind with no fixed-size values. requireFixedSize turns this into an error,
// and restore would read no bytes for such a kind.
std::size_t PrimitiveValue::sizeOf(Kind kind) {
    switch (kind) {
        case Kind::PTK_Char8:
        case Kind::PTK_Bool:
        case Kind::PTK_Int8:
        case Kind::PTK_UInt8:
            return 1;
        case Kind::PTK_Int16:
        case Kind::PTK_UInt16:
            return 2;
        case Kind::PTK_Int32:
        case Kind::PTK_UInt32:
        case Kind::PTK_Float32:
            return 4;
        case Kind::PTK_Int64:
        case Kind::PTK_UInt64:
        case Kind::PTK_Float64:
        case Kind::PTK_Duration:
        case Kind::PTK_DateTime:
            return 8;
        default:
            return 0;
    }
}

Smp::AnySimple PrimitiveValue::read(Kind kind, const void* address) {
    switch (kind) {
        case Kind::PTK_Char8:
            return readAs<Smp::Char8>(kind, address);
        case Kind::PTK_Bool:
            return readAs<Smp::Bool>(kind, address);
        case Kind::PTK_Int8:
            return readAs<Smp::Int8>(kind, address);
        case Kind::PTK_UInt8:
            return readAs<Smp::UInt8>(kind, address);
        case Kind::PTK_Int16:
            return readAs<Smp::Int16>(kind, address);
        case Kind::PTK_UInt16:
            return readAs<Smp::UInt16>(kind, address);
        case Kind::PTK_Int32:
            return readAs<Smp::Int32>(kind, address);
        case Kind::PTK_UInt32:
            return readAs<Smp::UInt32>(kind, address);
        case Kind::PTK_Int64:
        // Duration and DateTime are read as 64-bit signed integers, but the AnySimple keeps the
        // kind it was given, so a PTK_Duration read still comes back tagged as a Duration.
        case Kind::PTK_Duration:
        case Kind::PTK_DateTime:
            return readAs<Smp::Int64>(kind, address);
        case Kind::PTK_UInt64:
            return readAs<Smp::UInt64>(kind, address);
        case Kind::PTK_Float32:
            return readAs<Smp::Float32>(kind, address);
        case Kind::PTK_Float64:
            return readAs<Smp::Float64>(kind, address);
        default:
            throw std::invalid_argument(std::string("no fixed-size value of kind ") +
                                        Smp::toString(kind));
    }
}

void PrimitiveValue::requireKind(Kind kind, const Smp::AnySimple& value) {
    if (value.GetType() != kind) {
        throw std::invalid_argument(std::string("a value of kind ") +
                                    Smp::toString(value.GetType()) +
                                    " does not fit a field of kind " + Smp::toString(kind));
    }
}

void PrimitiveValue::write(Kind kind, void* address, const Smp::AnySimple& value) {
    // The kind check comes before the switch, so a mismatched value is never written. For example,
    // an Int32 value given for a Float64 field throws instead of filling four of its eight bytes.
    requireKind(kind, value);
    const Smp::AnySimple::Value& v = value.value;
    switch (kind) {
        case Kind::PTK_Char8:
            return writeAs(address, v.char8Value);
        case Kind::PTK_Bool:
            return writeAs(address, v.boolValue);
        case Kind::PTK_Int8:
            return writeAs(address, v.int8Value);
        case Kind::PTK_UInt8:
            return writeAs(address, v.uint8Value);
        case Kind::PTK_Int16:
            return writeAs(address, v.int16Value);
        case Kind::PTK_UInt16:
            return writeAs(address, v.uint16Value);
        case Kind::PTK_Int32:
            return writeAs(address, v.int32Value);
        case Kind::PTK_UInt32:
            return writeAs(address, v.uint32Value);
        case Kind::PTK_Int64:
            return writeAs(address, v.int64Value);
        case Kind::PTK_UInt64:
            return writeAs(address, v.uint64Value);
        case Kind::PTK_Float32:
            return writeAs(address, v.float32Value);
        case Kind::PTK_Float64:
            return writeAs(address, v.float64Value);
        case Kind::PTK_Duration:
            return writeAs(address, v.durationValue);
        case Kind::PTK_DateTime:
            return writeAs(address, v.dateTimeValue);
        default:
            throw std::invalid_argument(std::string("no fixed-size value of kind ") +
                                        Smp::toString(kind));
    }
}

void PrimitiveValue::restore(Smp::IStorageReader* reader, Kind kind, void* address,
                             Smp::UInt64 count) {
    // Reads all values in one call of count times the width. For example, 3 Int16 values read 6
    // bytes.
    reader->Restore(address, count * sizeOf(kind));
    // Bool is 1 byte wide, so the loop normalises each byte in place. For example, a stored 2
    // becomes 1 and a stored 0 stays 0.
    if (kind == Kind::PTK_Bool) {
        auto* bytes = static_cast<unsigned char*>(address);
        for (Smp::UInt64 i = 0; i < count; ++i) {
            bytes[i] = bytes[i] != 0 ? 1 : 0;
        }
    }
}

// A kind whose sizeOf is 0 throws, and the message names the field.
void PrimitiveValue::requireFixedSize(Kind kind, const char* fieldName) {
    if (sizeOf(kind) == 0) {
        throw std::invalid_argument(std::string("field '") + fieldName +
                                    "' cannot hold values of kind " + Smp::toString(kind));
    }
}

}  // namespace kern
}  // namespace corvanite
