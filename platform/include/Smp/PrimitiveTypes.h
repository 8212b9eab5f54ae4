#pragma once
// Primitive types, kinds and identifiers of the SMP edition in use.
#include <cstddef>
#include <cstdint>
#include <ostream>

namespace Smp {

using Char8 = char;
using Bool = bool;
using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Float32 = float;
using Float64 = double;
using Duration = std::int64_t;  // nanoseconds
using DateTime = std::int64_t;  // nanoseconds
using String8 = const char*;

enum class PrimitiveTypeKind : Int32 {
    PTK_None = 0,
    PTK_Char8 = 1,
    PTK_Bool = 2,
    PTK_Int8 = 3,
    PTK_UInt8 = 4,
    PTK_Int16 = 5,
    PTK_UInt16 = 6,
    PTK_Int32 = 7,
    PTK_UInt32 = 8,
    PTK_Int64 = 9,
    PTK_UInt64 = 10,
    PTK_Float32 = 11,
    PTK_Float64 = 12,
    PTK_Duration = 13,
    PTK_DateTime = 14,
    PTK_String8 = 15,
};

enum class ComponentStateKind : Int32 {
    CSK_Created = 0,
    CSK_Publishing = 1,
    CSK_Configured = 2,
    CSK_Connected = 3,
    CSK_Disconnected = 4,
};

enum class SimulatorStateKind : Int32 {
    SSK_Building = 0,
    SSK_Connecting = 1,
    SSK_Initialising = 2,
    SSK_Standby = 3,
    SSK_Executing = 4,
    SSK_Storing = 5,
    SSK_Restoring = 6,
    SSK_Reconnecting = 7,
    SSK_Exiting = 8,
    SSK_Aborting = 9,
};

enum class ViewKind : Int32 {
    VK_None = 0,
    VK_Debug = 1,
    VK_Expert = 2,
    VK_All = 3,
};

// How a package library is opened; 0 is the default.
enum LibraryLoadingFlag : Int32 {
    LLF_Default = 0,
};

// Text forms: the enumerator names ("PTK_Int32", "CSK_Connected", "SSK_Executing", "VK_All").
// A value outside the enumeration is written as its number.
const char* toString(PrimitiveTypeKind kind);
const char* toString(ComponentStateKind kind);
const char* toString(SimulatorStateKind kind);
const char* toString(ViewKind kind);
std::ostream& operator<<(std::ostream& os, PrimitiveTypeKind kind);
std::ostream& operator<<(std::ostream& os, ComponentStateKind kind);
std::ostream& operator<<(std::ostream& os, SimulatorStateKind kind);
std::ostream& operator<<(std::ostream& os, ViewKind kind);

}  // namespace Smp
