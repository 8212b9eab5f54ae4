#pragma once
// The Lua module libcorva_lua / corvanite_lua: its two entry points.
#include <lua.hpp>

extern "C" {
// Opens Lua's base library in the state and returns the module table (one result).
int luaopen_libcorva_lua(lua_State* L);
// The same module under its second name.
int luaopen_corvanite_lua(lua_State* L);
}
