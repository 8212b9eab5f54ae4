#include "ProtectedCall.h"

#include <sol/sol.hpp>

#include "LuaError.h"

namespace corvanite {
namespace lua {

namespace {

const char* const _unknownError = "An unknown error has triggered the default error handler";
// The registry field that holds the error value kept by keepRaised.
const char* const _raisedKey = "corvanite.lua.raised";

// Bodies of the protected calls on the registry field, which holds the value in a table of
// one element (so that nil can be kept too): keep the argument; give the value kept, if any,
// and forget it.
int protectedKeep(lua_State* L) {
    lua_createtable(L, 1, 0);
    lua_insert(L, 1);
    lua_rawseti(L, 1, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, _raisedKey);
    return 0;
}

int protectedTake(lua_State* L) {
    const bool kept = lua_getfield(L, LUA_REGISTRYINDEX, _raisedKey) == LUA_TTABLE;
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, _raisedKey);
    if (!kept) {
        return 0;
    }
    lua_rawgeti(L, -1, 1);
    return 1;
}

// The state's main thread, shared by all its coroutines; null when the stack has no room.
const lua_State* mainThread(lua_State* L) {
    if (!lua_checkstack(L, 1)) {
        return nullptr;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    const lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

}  // namespace

bool ProtectedCall::run(lua_State* L, int nargs, int nresults, std::string& error, int handler) {
    if (lua_pcall(L, nargs, nresults, handler) == LUA_OK) {
        return true;
    }
    error = errorText(L, -1);
    lua_pop(L, 1);
    return false;
}

int ProtectedCall::pushHandler(lua_State* L) {
    lua_pushcfunction(L, &messageHandler);
    return lua_gettop(L);
}

void ProtectedCall::runOrThrow(lua_State* L, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, 0) == LUA_OK) {
        return;
    }
    const std::string error = errorText(L, -1);
    throw LuaError(error, keepRaised(L));
}

const lua_State* ProtectedCall::keepRaised(lua_State* L) {
    if (lua_type(L, -1) == LUA_TSTRING || !lua_checkstack(L, 1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushcfunction(L, protectedKeep);
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        lua_pop(L, 1);
        return nullptr;
    }
    return mainThread(L);
}

bool ProtectedCall::takeRaised(lua_State* L, const lua_State* keptIn) {
    if (keptIn == nullptr || keptIn != mainThread(L) || !lua_checkstack(L, 1)) {
        return false;
    }
    const int top = lua_gettop(L);
    lua_pushcfunction(L, protectedTake);
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        lua_settop(L, top);
        return false;
    }
    return lua_gettop(L) > top;
}

std::string ProtectedCall::errorText(lua_State* L, int index, const char* fallback) {
    index = lua_absindex(L, index);
    size_t size = 0;
    if (lua_type(L, index) == LUA_TSTRING) {
        const char* text = lua_tolstring(L, index, &size);
        return std::string(text, size);
    }
    if (lua_checkstack(L, 2) && luaL_getmetafield(L, index, "__tostring") != LUA_TNIL) {
        lua_pushvalue(L, index);
        std::string text;
        const bool made = lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING;
        if (made) {
            const char* data = lua_tolstring(L, -1, &size);
            text.assign(data, size);
        }
        lua_pop(L, 1);
        if (made) {
            return text;
        }
    }
    if (fallback != nullptr) {
        return fallback;
    }
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

int ProtectedCall::messageHandler(lua_State* L) {
    {
        const std::string text = errorText(L, 1, _unknownError);
        lua_pushlstring(L, text.data(), text.size());
    }
    // No object of ours is alive from here: luaL_traceback may raise a memory error.
    luaL_traceback(L, L, lua_tostring(L, -1), 1);
    return 1;
}

void ProtectedCall::installMessageHandler(lua_State* L) {
    sol::protected_function::set_default_handler(sol::object(L, sol::in_place, &messageHandler));
}

}  // namespace lua
}  // namespace corvanite
