/*
 * Gives the names of the SMP enumerations, as C strings through toString and written to streams
 * through operator<<. Both look the value up in a fixed table whose index is the value; toString
 * turns a value outside the table into a cached decimal text, while the stream operators write
 * such a value as a plain number without caching.
 */
#include "Smp/PrimitiveTypes.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace Smp {

namespace {

template <std::size_t N>
using Names = const char* const[N];

// The name at index i is the text for the kind with value i, so each table's order has to follow
// its enumeration.
Names<16> _primitiveTypeNames = {"PTK_None",    "PTK_Char8",    "PTK_Bool",     "PTK_Int8",
                                 "PTK_UInt8",   "PTK_Int16",    "PTK_UInt16",   "PTK_Int32",
                                 "PTK_UInt32",  "PTK_Int64",    "PTK_UInt64",   "PTK_Float32",
                                 "PTK_Float64", "PTK_Duration", "PTK_DateTime", "PTK_String8"};
Names<5> _componentStateNames = {"CSK_Created", "CSK_Publishing", "CSK_Configured", "CSK_Connected",
                                 "CSK_Disconnected"};
Names<10> _simulatorStateNames = {
    "SSK_Building", "SSK_Connecting", "SSK_Initialising", "SSK_Standby", "SSK_Executing",
    "SSK_Storing",  "SSK_Restoring",  "SSK_Reconnecting", "SSK_Exiting", "SSK_Aborting"};
Names<4> _viewNames = {"VK_None", "VK_Debug", "VK_Expert", "VK_All"};

// The text of a value outside an enumeration; kept for the life of the process so that the
// pointer handed out stays valid.
const char* numberText(Int32 value) {
    static std::mutex mutex;
    // Texts are never removed or changed and unordered_map nodes stay put on rehash, so each
    // returned pointer stays valid; the mutex serialises callers from several threads.
    static std::unordered_map<Int32, std::string> texts;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = texts.find(value);
    // The first call for a value creates its text; later ones, e.g. for 20 again, return the same
    // pointer.
    if (found == texts.end()) {
        found = texts.emplace(value, std::to_string(value)).first;
    }
    return found->second.c_str();
}

template <typename Kind, std::size_t N>
const char* nameOf(Kind kind, Names<N>& names) {
    const auto value = static_cast<Int32>(kind);
    // For a PrimitiveTypeKind of 3 this gives "PTK_Int8"; for 20 or -1 it gives "20" or "-1".
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : numberText(value);
}

template <typename Kind, std::size_t N>
std::ostream& writeName(std::ostream& os, Kind kind, Names<N>& names) {
    const auto value = static_cast<Int32>(kind);
    if (value >= 0 && static_cast<std::size_t>(value) < N) {
        return os << names[value];
    }
    return os << value;
}

}  // namespace

const char* toString(PrimitiveTypeKind kind) {
    return nameOf(kind, _primitiveTypeNames);
}
const char* toString(ComponentStateKind kind) {
    return nameOf(kind, _componentStateNames);
}
const char* toString(SimulatorStateKind kind) {
    return nameOf(kind, _simulatorStateNames);
}
const char* toString(ViewKind kind) {
    return nameOf(kind, _viewNames);
}

std::ostream& operator<<(std::ostream& os, PrimitiveTypeKind kind) {
    return writeName(os, kind, _primitiveTypeNames);
}
std::ostream& operator<<(std::ostream& os, ComponentStateKind kind) {
    return writeName(os, kind, _componentStateNames);
}
std::ostream& operator<<(std::ostream& os, SimulatorStateKind kind) {
    return writeName(os, kind, _simulatorStateNames);
}
std::ostream& operator<<(std::ostream& os, ViewKind kind) {
    return writeName(os, kind, _viewNames);
}

}  // namespace Smp
