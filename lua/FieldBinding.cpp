/*
 * Bridges SMP field values and Lua values for the field usertype. Only the read or write of the
 * field itself runs inside accessOutside, with the caller's Lua state passed along; every
 * conversion from or to Lua happens before or after that, on the script's thread. LuaValues does
 * the conversions, and anyFromLua first refuses any kind that LuaValues says carries no value.
 */
#include "FieldBinding.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "LuaStack.h"
#include "LuaValues.h"
#include "OutsideAccess.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"

using corvanite::lua::LuaStack;
using corvanite::lua::LuaValues;

namespace {

using Kind = Smp::PrimitiveTypeKind;

// A field without a type reports kind None instead of failing.
Kind fieldKind(const Smp::IField& field) {
    const Smp::Publication::IType* type = field.GetType();
    return type != nullptr ? type->GetPrimitiveTypeKind() : Kind::PTK_None;
}

// Every element from the Lua table (or table-like userdata) of the field's size, in order.
void setArrayValue(Smp::ISimpleArrayField& field, Kind kind, const sol::object& value) {
    lua_State* L = value.lua_state();
    value.push();
    const int table = lua_gettop(L);
    const int type = lua_type(L, table);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
        LuaStack::raiseTableError(L, table, -1);
    }
    LuaStack::length(L, table);
    const lua_Integer length = LuaStack::checkInteger(L, -1, -1);
    lua_pop(L, 1);
    const Smp::UInt64 size = field.GetSize();
    // A negative length becomes a huge unsigned count in this comparison, so it never matches a
    // size; a table of 2 for a field of size 3 is refused here before any element is read.
    if (static_cast<Smp::UInt64>(length) != size) {
        // Pops the pushed value first, so the error leaves the Lua stack as the call found it.
        lua_pop(L, 1);
        throw std::runtime_error("Lua table size " +
                                 std::to_string(static_cast<Smp::UInt64>(length)) +
                                 " does not match field size " + std::to_string(size));
    }
    // Converted on the script's thread, then written in one access: the elements before a
    // failing one, or all of them.
    std::vector<Smp::AnySimple> elements;
    std::exception_ptr failure;
    // Catching lets the pushed value be popped and the converted prefix be written before the
    // error leaves: for a field of size 3 whose second element fails, element 0 is written and
    // then the conversion error is rethrown.
    try {
        for (Smp::UInt64 i = 0; i < size; ++i) {
            LuaStack::getIndex(L, table, static_cast<lua_Integer>(i + 1));
            sol::object element(L, -1);
            lua_pop(L, 1);
            elements.push_back(anyFromLua(kind, element));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    lua_pop(L, 1);
    corvanite::lua::accessOutside(L, &field, [&field, &elements] {
        for (Smp::UInt64 i = 0; i < elements.size(); ++i) {
            field.SetValue(i, elements[i]);
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}
}  // namespace

// Any field that is not simple, a null one included, gives nil; a kind that LuaValues says carries
// no value throws before the field is read.
sol::object fieldGetValue(Smp::IField* field, sol::this_state state) {
    auto* simple = dynamic_cast<Smp::ISimpleField*>(field);
    if (simple == nullptr) {
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
    if (!LuaValues::carriesValue(simple->GetPrimitiveTypeKind())) {
        throw std::runtime_error(std::string("Can't get value, primitive type of") +
                                 simple->GetName() + " not supported");
    }
    Smp::AnySimple value;
    corvanite::lua::accessOutside(state, field, [simple, &value] { value = simple->GetValue(); });
    return LuaValues::toLua(state, value);
}

void fieldSetValue(Smp::IField* field, sol::object value) {
    if (field == nullptr) {
        return;
    }
    const Kind kind = fieldKind(*field);
    // A field that is neither simple nor simple-array is left as it is, without an error.
    if (auto* simple = dynamic_cast<Smp::ISimpleField*>(field)) {
        // Converted before the access, so a conversion error leaves the field unchanged.
        const Smp::AnySimple converted = anyFromLua(kind, value);
        corvanite::lua::accessOutside(value.lua_state(), field,
                                      [simple, &converted] { simple->SetValue(converted); });
    } else if (auto* array = dynamic_cast<Smp::ISimpleArrayField*>(field)) {
        setArrayValue(*array, kind, value);
    }
}

Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value) {
    if (!LuaValues::carriesValue(kind)) {
        throw std::runtime_error(std::string("Can't set value, primitive of type") +
                                 Smp::toString(kind) + " not supported");
    }
    return LuaValues::fromLua(value, kind, LuaValues::binding);
}
