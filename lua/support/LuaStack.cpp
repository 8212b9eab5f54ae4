#include "LuaStack.h"

#include "ProtectedCall.h"

namespace corvanite {
namespace lua {

namespace {

// The texts that follow the binding's type checks.
const char* const _tableReason = "value is not a table or a userdata that can behave like one";
const char* const _inConstructor = "(type check failed in constructor)";
const char* const _integerReason =
    "not a numeric type that fits exactly an integer (number maybe has significant decimals)";
const char* const _notCallableType = "must be a function or table or a userdata";
const char* const _noMetatable = "value is not a function and does not have overriden metatable";
const char* const _noCall =
    "value's metatable does not have __call overridden in metatable, cannot call this type";

// The bodies of the protected calls. Each runs on a fresh C frame that holds nothing of ours,
// so a Lua error raised inside only unwinds Lua's own frames.
int protectedGetField(lua_State* L) {
    lua_getfield(L, 1, static_cast<const char*>(lua_touserdata(L, 2)));
    return 1;
}

int protectedGetIndex(lua_State* L) {
    lua_geti(L, 1, lua_tointeger(L, 2));
    return 1;
}

int protectedLength(lua_State* L) {
    lua_len(L, 1);
    return 1;
}

int protectedNext(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    return lua_next(L, 1) ? 2 : 0;
}

// The __pairs metamethod's three results, or nothing when there is no such metamethod.
int protectedPairs(lua_State* L) {
    if (luaL_getmetafield(L, 1, "__pairs") == LUA_TNIL) {
        return 0;
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 3);
    return 3;
}

// One step of a generic for: the iterator called with the state and the control value.
int protectedIterate(lua_State* L) {
    lua_call(L, 2, 2);
    return 2;
}

int protectedMetaName(lua_State* L) {
    luaL_getmetafield(L, 1, "__name");
    return 1;
}

// Calls the body pushed below its `nargs` arguments; leaves its results on the stack, or pops
// the error and throws its text as LuaError.
void protectedCall(lua_State* L, int nargs, int nresults = 1) {
    ProtectedCall::runOrThrow(L, nargs, nresults);
}

// Pushes the body and a copy of the value at `index`, ready for the body's own argument.
void pushCall(lua_State* L, lua_CFunction body, int index) {
    index = lua_absindex(L, index);
    LuaStack::reserve(L, 3);
    lua_pushcfunction(L, body);
    lua_pushvalue(L, index);
}

}  // namespace

void LuaStack::getField(lua_State* L, int index, const char* key) {
    pushCall(L, protectedGetField, index);
    // A light userdata carries the key: pushing a string could itself fail outside protection.
    lua_pushlightuserdata(L, const_cast<char*>(key));
    protectedCall(L, 2);
}

void LuaStack::getIndex(lua_State* L, int index, lua_Integer i) {
    pushCall(L, protectedGetIndex, index);
    lua_pushinteger(L, i);
    protectedCall(L, 2);
}

void LuaStack::length(lua_State* L, int index) {
    pushCall(L, protectedLength, index);
    protectedCall(L, 1);
}

bool LuaStack::next(lua_State* L, int index) {
    pushCall(L, protectedNext, index);
    // Move the key above the copied table: body, table, key.
    lua_rotate(L, -3, -1);
    int base = lua_gettop(L) - 3;
    protectedCall(L, 2, LUA_MULTRET);
    return lua_gettop(L) > base;
}

bool LuaStack::pushPairs(lua_State* L, int index) {
    pushCall(L, protectedPairs, index);
    const int base = lua_gettop(L) - 2;
    protectedCall(L, 1, LUA_MULTRET);
    return lua_gettop(L) > base;
}

bool LuaStack::iterate(lua_State* L, int iterator) {
    reserve(L, 4);
    lua_pushcfunction(L, protectedIterate);
    for (int i = 0; i < 3; ++i) {
        lua_pushvalue(L, iterator + i);
    }
    protectedCall(L, 3, 2);
    if (lua_isnil(L, -2)) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushvalue(L, -2);
    lua_replace(L, iterator + 2);
    return true;
}

void LuaStack::pushReference(lua_State* L, const sol::reference& reference) {
    reserve(L, 1);
    if (reference.lua_state() == nullptr) {
        lua_pushnil(L);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference.registry_index());
    }
}

std::string LuaStack::typeName(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TUSERDATA) {
        return lua_typename(L, type);
    }
    pushCall(L, protectedMetaName, index);
    protectedCall(L, 1);
    std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : lua_typename(L, type);
    lua_pop(L, 1);
    return name;
}

std::string LuaStack::typeError(int index, const std::string& expected,
                                const std::string& received) {
    return "stack index " + std::to_string(index) + ", expected " + expected + ", received " +
           received;
}

std::string LuaStack::typeError(int index, const std::string& expected, const std::string& received,
                                const std::string& reason, const std::string& last) {
    return typeError(index, expected, received) + ": " + reason + " " + last;
}

std::string LuaStack::tableError(lua_State* L, int index, int reportedIndex) {
    return typeError(reportedIndex, "table", typeName(L, index), _tableReason, _inConstructor);
}

std::string LuaStack::callError(lua_State* L, int index, int reportedIndex) {
    const int type = lua_type(L, index);
    if (type == LUA_TFUNCTION) {
        return std::string();
    }
    const char* reason = _notCallableType;
    if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
        reason = _noMetatable;
        if (lua_getmetatable(L, index) != 0) {
            lua_pushliteral(L, "__call");
            const bool hasCall = lua_rawget(L, -2) != LUA_TNIL;
            lua_pop(L, 2);
            if (hasCall) {
                return std::string();
            }
            reason = _noCall;
        }
    }
    return typeError(reportedIndex, "function", typeName(L, index), reason, _inConstructor);
}

void LuaStack::reserve(lua_State* L, int n) {
    if (!lua_checkstack(L, n)) {
        raise("not enough space left on Lua stack");
    }
}

void LuaStack::raise(const std::string& message) {
    throw LuaError(message);
}

void LuaStack::raiseTypeError(lua_State* L, int index, int reportedIndex, const char* expected) {
    raise(typeError(reportedIndex, expected, typeName(L, index)));
}

void LuaStack::raiseTableError(lua_State* L, int index, int reportedIndex) {
    raise(tableError(L, index, reportedIndex));
}

std::string LuaStack::checkString(lua_State* L, int index, int reportedIndex) {
    if (lua_type(L, index) != LUA_TSTRING) {
        raiseTypeError(L, index, reportedIndex, "string");
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    return std::string(text, size);
}

std::string LuaStack::checkName(lua_State* L, int index, int reportedIndex) {
    std::string name = checkString(L, index, reportedIndex);
    if (name.find('\0') != std::string::npos) {
        std::string shown;
        for (char c : name) {
            shown += c != '\0' ? std::string(1, c) : std::string("\\0");
        }
        raise("The name \"" + shown + "\" holds a NUL byte");
    }
    return name;
}

void LuaStack::checkTable(lua_State* L, int index, int reportedIndex) {
    int type = lua_type(L, index);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
        raiseTableError(L, index, reportedIndex);
    }
}

lua_Integer LuaStack::checkInteger(lua_State* L, int index, int reportedIndex) {
    if (!lua_isinteger(L, index)) {
        raise(typeError(reportedIndex, "number", typeName(L, index), _integerReason, ""));
    }
    return lua_tointeger(L, index);
}

}  // namespace lua
}  // namespace corvanite
