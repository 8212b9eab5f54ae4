/*
 * Runs Lua calls in protected mode and turns their error objects into text. run reports a failure
 * through a string and runOrThrow as a LuaError; both read the error with errorText.
 * messageHandler produces the same text plus a traceback, and installMessageHandler makes it
 * sol2's default handler for protected functions.
 */
#include "ProtectedCall.h"

#include <sol/sol.hpp>

#include "LuaError.h"

namespace corvanite {
namespace lua {

namespace {

const char* const _unknownError = "An unknown error has triggered the default error handler";

}  // namespace

bool ProtectedCall::run(lua_State* L, int nargs, int nresults, std::string& error) {
    // No message handler is passed, so the error object arrives exactly as raised, as one value on
    // top.
    if (lua_pcall(L, nargs, nresults, 0) == LUA_OK) {
        return true;
    }
    error = errorText(L, -1);
    // Pops the error object, so after a failure nothing from the call stays on the stack.
    lua_pop(L, 1);
    return false;
}

void ProtectedCall::runOrThrow(lua_State* L, int nargs, int nresults) {
    std::string error;
    if (!run(L, nargs, nresults, error)) {
        throw LuaError(error);
    }
}

std::string ProtectedCall::errorText(lua_State* L, int index, const char* fallback) {
    index = lua_absindex(L, index);
    size_t size = 0;
    // Only a real string is taken as it is. A number is not converted here; it falls through to
    // the later cases.
    if (lua_type(L, index) == LUA_TSTRING) {
        const char* text = lua_tolstring(L, index, &size);
        return std::string(text, size);
    }
    // Reserves room for the metamethod and its argument. A failing __tostring is itself caught,
    // and its error is popped.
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
