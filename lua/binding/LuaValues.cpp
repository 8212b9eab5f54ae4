/*
 * Converts between Lua values and SMP simple values for each primitive kind, using one table of
 * per-kind conversions. fromLua looks up the conversion, then applies the caller's ValuePolicy. An
 * SMP object may become its address as UInt64, and integer kinds may read Lua integers. Otherwise
 * the Lua type must match the kind exactly before the number, string or boolean is stored. toLua
 * goes the other way through the same table, and kinds missing from it carry no value.
 */
#include "LuaValues.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "Smp/IObject.h"
#include "support/LuaStack.h"
#include "support/ProtectedCall.h"
#include "support/StackRestore.h"

namespace corvanite {
namespace lua {

namespace {

using Kind = Smp::PrimitiveTypeKind;
using Value = Smp::AnySimple::Value;

// Truncation toward zero into the range of T, saturating outside it; NaN gives 0.
template <typename T>
T truncateTo(double value) {
    // For the signed types this is used with, -min is exactly 2^(bits-1). For Int32 the bound is
    // 2147483648: 3e9 gives 2147483647, -3e9 gives -2147483648, and -7.9 gives -7.
    const double bound = -static_cast<double>(std::numeric_limits<T>::min());
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= bound) {
        return std::numeric_limits<T>::max();
    }
    if (value < -bound) {
        return std::numeric_limits<T>::min();
    }
    return static_cast<T>(value);
}

// From 2^63 on exactly (saturating at 2^64), below it through the signed 64-bit integer, so
// that -1 gives 2^64-1.
Smp::UInt64 toUInt64(double value) {
    const double twoTo63 = 9223372036854775808.0;
    if (value >= 2.0 * twoTo63) {
        return std::numeric_limits<Smp::UInt64>::max();
    }
    // Doubles from 2^63 up to below 2^64 fit UInt64 but not Int64, so they are cast directly; 1e19
    // stays 10000000000000000000.
    if (value >= twoTo63) {
        return static_cast<Smp::UInt64>(value);
    }
    // Here -1.5 truncates to -1 and wraps to 18446744073709551615. NaN gives 0, and anything below
    // -2^63 saturates to Int64's minimum, which is 2^63 as UInt64.
    return static_cast<Smp::UInt64>(truncateTo<Smp::Int64>(value));
}

// A number as T through the intermediate integer I (truncated, saturated), keeping T's bits.
template <typename T, typename I>
void setTruncated(Smp::AnySimple& target, double value) {
    target.SetValue(target.GetType(), static_cast<T>(truncateTo<I>(value)));
}

void setUInt64(Smp::AnySimple& target, double value) {
    target.SetValue(target.GetType(), toUInt64(value));
}

template <typename T>
void setFloat(Smp::AnySimple& target, double value) {
    target.SetValue(target.GetType(), static_cast<T>(value));
}

// A Lua integer's low bits as T (two's complement wrap).
template <typename T>
void setLowBits(Smp::AnySimple& target, lua_Integer value) {
    // Going through uint64 makes the cast modular: -1 into UInt8 gives 255, and 256 into Int8
    // gives 0.
    target.SetValue(target.GetType(), static_cast<T>(static_cast<std::uint64_t>(value)));
}

template <typename T, T Value::*member>
sol::object integerToLua(lua_State* L, const Value& value) {
    // Every integer kind except UInt64 fits a 64-bit lua_Integer, so the widening cast keeps the
    // value.
    return sol::make_object(L, static_cast<lua_Integer>(value.*member));
}

// Lua integers are signed: a larger value would come out negative.
sol::object uint64ToLua(lua_State* L, const Value& value) {
    // For example, 2^63 throws, while 2^63-1 is the largest value passed on.
    if (value.uint64Value > static_cast<Smp::UInt64>(std::numeric_limits<lua_Integer>::max())) {
        throw std::runtime_error("integer value will be misrepresented in lua");
    }
    return sol::make_object(L, static_cast<lua_Integer>(value.uint64Value));
}

template <typename T, T Value::*member>
sol::object floatToLua(lua_State* L, const Value& value) {
    return sol::make_object(L, static_cast<lua_Number>(value.*member));
}

sol::object char8ToLua(lua_State* L, const Value& value) {
    // A Char8 becomes a one-character string, including the byte 0.
    return sol::make_object(L, std::string(1, value.char8Value));
}

sol::object boolToLua(lua_State* L, const Value& value) {
    return sol::make_object(L, value.boolValue);
}

sol::object string8ToLua(lua_State* L, const Value& value) {
    return value.string8Value != nullptr ? sol::make_object(L, value.string8Value)
                                         : sol::make_object(L, sol::lua_nil);
}

// One kind: the Lua type it takes, how a number becomes it (none for text and Bool), how a Lua
// integer becomes it under `integersOnly` (none for the others), how Lua reads it, and whether a
// Lua model's object reads and writes it.
struct KindConversion {
    Kind kind;
    // Checked with lua_type, so a numeric string is refused for a number kind, and a number is
    // refused for a string kind.
    int luaType;
    void (*fromNumber)(Smp::AnySimple&, double);
    void (*fromInteger)(Smp::AnySimple&, lua_Integer);
    sol::object (*toLua)(lua_State*, const Value&);
    // False for Char8, Duration, DateTime and String8 in the table below; modelKind reports this.
    bool modelKind;
};

// A kind absent here, such as PTK_None, carries no value. Float, Duration and DateTime have no
// integer conversion, so under integersOnly they still take any number and convert it as a double.
const KindConversion _kinds[] = {
    {Kind::PTK_Char8, LUA_TSTRING, nullptr, nullptr, &char8ToLua, false},
    {Kind::PTK_Bool, LUA_TBOOLEAN, nullptr, nullptr, &boolToLua, true},
    {Kind::PTK_Int8, LUA_TNUMBER, &setTruncated<Smp::Int8, Smp::Int32>, &setLowBits<Smp::Int8>,
     &integerToLua<Smp::Int8, &Value::int8Value>, true},
    {Kind::PTK_UInt8, LUA_TNUMBER, &setTruncated<Smp::UInt8, Smp::Int32>, &setLowBits<Smp::UInt8>,
     &integerToLua<Smp::UInt8, &Value::uint8Value>, true},
    {Kind::PTK_Int16, LUA_TNUMBER, &setTruncated<Smp::Int16, Smp::Int32>, &setLowBits<Smp::Int16>,
     &integerToLua<Smp::Int16, &Value::int16Value>, true},
    {Kind::PTK_UInt16, LUA_TNUMBER, &setTruncated<Smp::UInt16, Smp::Int32>,
     &setLowBits<Smp::UInt16>, &integerToLua<Smp::UInt16, &Value::uint16Value>, true},
    {Kind::PTK_Int32, LUA_TNUMBER, &setTruncated<Smp::Int32, Smp::Int32>, &setLowBits<Smp::Int32>,
     &integerToLua<Smp::Int32, &Value::int32Value>, true},
    {Kind::PTK_UInt32, LUA_TNUMBER, &setTruncated<Smp::UInt32, Smp::Int64>,
     &setLowBits<Smp::UInt32>, &integerToLua<Smp::UInt32, &Value::uint32Value>, true},
    {Kind::PTK_Int64, LUA_TNUMBER, &setTruncated<Smp::Int64, Smp::Int64>, &setLowBits<Smp::Int64>,
     &integerToLua<Smp::Int64, &Value::int64Value>, true},
    {Kind::PTK_UInt64, LUA_TNUMBER, &setUInt64, &setLowBits<Smp::UInt64>, &uint64ToLua, true},
    {Kind::PTK_Float32, LUA_TNUMBER, &setFloat<Smp::Float32>, nullptr,
     &floatToLua<Smp::Float32, &Value::float32Value>, true},
    {Kind::PTK_Float64, LUA_TNUMBER, &setFloat<Smp::Float64>, nullptr,
     &floatToLua<Smp::Float64, &Value::float64Value>, true},
    {Kind::PTK_Duration, LUA_TNUMBER, &setTruncated<Smp::Duration, Smp::Int64>, nullptr,
     &integerToLua<Smp::Duration, &Value::durationValue>, false},
    {Kind::PTK_DateTime, LUA_TNUMBER, &setTruncated<Smp::DateTime, Smp::Int64>, nullptr,
     &integerToLua<Smp::DateTime, &Value::dateTimeValue>, false},
    {Kind::PTK_String8, LUA_TSTRING, nullptr, nullptr, &string8ToLua, false},
};

const KindConversion* conversionOf(Kind kind) {
    for (const KindConversion& conversion : _kinds) {
        if (conversion.kind == kind) {
            return &conversion;
        }
    }
    return nullptr;
}

const KindConversion& requireConversion(Kind kind) {
    const KindConversion* conversion = conversionOf(kind);
    if (conversion == nullptr) {
        throw std::invalid_argument(std::string("no Lua conversion for the kind ") +
                                    Smp::toString(kind));
    }
    return *conversion;
}

// The binding's type error for a value of the wrong Lua type for the conversion.
[[noreturn]] void raiseTypeError(const KindConversion& conversion, const std::string& received) {
    // The expected name follows the conversion's Lua type, so every numeric kind reports number.
    switch (conversion.luaType) {
        case LUA_TSTRING:
            LuaStack::raise(LuaStack::typeError(-1, "string", received));
        case LUA_TBOOLEAN:
            LuaStack::raise(LuaStack::typeError(-1, "boolean", received));
        default:
            LuaStack::raise(LuaStack::typeError(-1, "number", received, "not a numeric type", ""));
    }
}

// Body of the protected look-up of an SMP object: the IObject interface of the usertype value at
// 1 as a light userdata, or nil when the value is no SMP object.
int protectedObject(lua_State* L) {
    Smp::IObject* object = nullptr;
    // lua_getmetatable pushes the metatable only when one exists, so values without a metatable
    // are never checked as usertypes.
    if (lua_getmetatable(L, 1) != 0 && sol::stack::check<Smp::IObject*>(L, 1, sol::no_panic)) {
        object = sol::stack::get<Smp::IObject*>(L, 1);
    }
    lua_settop(L, 1);
    if (object == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushlightuserdata(L, object);
    }
    return 1;
}

// The SMP object of the userdata at `index`, or null.
Smp::IObject* objectAt(lua_State* L, int index) {
    index = lua_absindex(L, index);
    StackRestore restore(L, 2);
    // The look-up runs as a protected call: an error raised while sol2 checks or reads the value
    // is caught and gives null instead of leaving through this function.
    lua_pushcfunction(L, protectedObject);
    lua_pushvalue(L, index);
    std::string error;
    if (!ProtectedCall::run(L, 1, 1, error)) {
        return nullptr;
    }
    // A nil result gives null, because lua_touserdata returns NULL for anything that is not a
    // userdata.
    return static_cast<Smp::IObject*>(lua_touserdata(L, -1));
}

}  // namespace

// Out-of-class definitions of the static constexpr policies, which callers of fromLua pass by
// reference.
constexpr ValuePolicy LuaValues::binding;
constexpr ValuePolicy LuaValues::builder;
constexpr ValuePolicy LuaValues::model;

bool LuaValues::carriesValue(Kind kind) {
    return conversionOf(kind) != nullptr;
}

bool LuaValues::modelKind(Kind kind) {
    const KindConversion* conversion = conversionOf(kind);
    return conversion != nullptr && conversion->modelKind;
}

Smp::AnySimple LuaValues::fromLua(lua_State* L, int index, Kind kind, const ValuePolicy& policy) {
    const KindConversion& conversion = requireConversion(kind);
    Smp::AnySimple result(kind);
    // The object case is tried first and only for UInt64 userdata; a userdata that is no SMP
    // object falls through to the checks below.
    if (policy.objectAsUInt64 && kind == Kind::PTK_UInt64 && lua_type(L, index) == LUA_TUSERDATA) {
        if (Smp::IObject* object = objectAt(L, index)) {
            result.SetValue(kind,
                            static_cast<Smp::UInt64>(reinterpret_cast<std::uintptr_t>(object)));
            return result;
        }
    }
    // Under integersOnly, an integer kind goes through checkInteger and setLowBits, skipping the
    // type check and the truncation below.
    if (policy.integersOnly && conversion.fromInteger != nullptr) {
        conversion.fromInteger(result, LuaStack::checkInteger(L, index));
        return result;
    }
    if (lua_type(L, index) != conversion.luaType) {
        raiseTypeError(conversion, LuaStack::typeName(L, index));
    }
    switch (conversion.luaType) {
        case LUA_TSTRING:
            if (kind == Kind::PTK_Char8) {
                result.SetValue(kind, lua_tostring(L, index)[0]);  // "" gives the byte 0
            } else {
                result.SetValue(kind, lua_tostring(L, index));
            }
            break;
        case LUA_TBOOLEAN:
            result.SetValue(kind, static_cast<Smp::Bool>(lua_toboolean(L, index)));
            break;
        default:
            // Lua integers are read here as doubles, so magnitudes beyond 2^53 may lose their low
            // bits before truncation.
            conversion.fromNumber(result, lua_tonumber(L, index));
            break;
    }
    return result;
}

Smp::AnySimple LuaValues::fromLua(const sol::object& value, Kind kind, const ValuePolicy& policy) {
    lua_State* L = value.lua_state();
    if (L == nullptr) {
        // A sol::object with no state holds no value, so it is reported as a received nil.
        raiseTypeError(requireConversion(kind), "nil");
    }
    StackRestore restore(L);
    LuaStack::pushReference(L, value);
    return fromLua(L, -1, kind, policy);
}

Smp::Int64 LuaValues::truncateToInt64(double value) {
    return truncateTo<Smp::Int64>(value);
}

Smp::AnySimple anyFromLua(Kind kind, const sol::object& value) {
    // Unlike the binding's anyFromLua, a kind without a value yields an AnySimple of that kind
    // that Lua never set, and the builder policy is used.
    return LuaValues::carriesValue(kind) ? LuaValues::fromLua(value, kind, LuaValues::builder)
                                         : Smp::AnySimple(kind);
}

Smp::AnySimple anyFromLua(Kind kind, lua_State* L, int index) {
    return LuaValues::carriesValue(kind) ? LuaValues::fromLua(L, index, kind, LuaValues::builder)
                                         : Smp::AnySimple(kind);
}

sol::object LuaValues::toLua(lua_State* L, const Smp::AnySimple& value) {
    const KindConversion* conversion = conversionOf(value.GetType());
    // A kind missing from the table, such as PTK_None, reads as nil.
    return conversion != nullptr ? conversion->toLua(L, value.value)
                                 : sol::make_object(L, sol::lua_nil);
}

}  // namespace lua
}  // namespace corvanite
