#pragma once
#include <lua.hpp>
#include <sol/sol.hpp>

#include "Smp/AnySimple.h"

namespace corvanite {
namespace lua {

// What a caller of the conversions from Lua accepts beyond the common rules (strings for Char8
// and String8, booleans for Bool, numbers for the rest, no string taken as a number).
struct ValuePolicy {
    // An SMP object given for a UInt64 stands for the address of its IObject interface.
    bool objectAsUInt64;
    // The integer kinds take Lua integers only and keep their low bits; otherwise any number is
    // truncated through a double.
    bool integersOnly;
};

// Conversions between Lua values and SMP simple values, one table of kinds for the field
// binding, the builder's initial values and the Lua model's fields. A value of the wrong Lua
// type raises the binding's type error as a LuaError; the Lua stack is left as it was found.
class LuaValues {
  public:
    // The field binding's Value property.
    static constexpr ValuePolicy binding{false, false};
    // Initial values of the simulation table.
    static constexpr ValuePolicy builder{true, false};
    // Fields of a Lua model read and written through the model object.
    static constexpr ValuePolicy model{false, true};

    // Char8 to String8: the kinds that carry a value.
    static bool carriesValue(Smp::PrimitiveTypeKind kind);
    // The kinds that a Lua model publishes and its model object reads and writes: Bool, the
    // integer kinds up to 64 bits, Float32 and Float64.
    static bool modelKind(Smp::PrimitiveTypeKind kind);

    // The simple value of a kind that carries one from the Lua value at `index`.
    static Smp::AnySimple fromLua(lua_State* L, int index, Smp::PrimitiveTypeKind kind,
                                  const ValuePolicy& policy);
    // The same from a referenced Lua value (an empty reference reads as nil).
    static Smp::AnySimple fromLua(const sol::object& value, Smp::PrimitiveTypeKind kind,
                                  const ValuePolicy& policy);
    // The value as Lua sees it: nil for a kind that carries none and for a null text; a UInt64
    // above 2^63-1 throws std::runtime_error("integer value will be misrepresented in lua").
    static sol::object toLua(lua_State* L, const Smp::AnySimple& value);

    // A number truncated toward zero to a signed 64-bit integer, saturating; NaN gives 0.
    static Smp::Int64 truncateToInt64(double value);
};

// Simple value of the kind from a Lua value, for the initial values of the simulation table:
// the builder's policy, and the empty value of the kind for kind None and kinds above String8.
Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value);
// The same from the value at a stack position.
Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, lua_State* L, int index);

}  // namespace lua
}  // namespace corvanite
