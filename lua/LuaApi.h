#pragma once
// The Lua module libcorva_lua / corvanite_lua: its entry points and the functions that the SMP
// usertypes bind. Objects handed to Lua are non-owning pointers; errors leave as C++ exceptions
// that the binding turns into Lua errors.
#include <lua.hpp>

#include "FieldBinding.h"
#include "ObjectBinding.h"
#include "SimulatorCreation.h"

extern "C" {
// Opens Lua's base library in the state and returns the module table (one result).
int luaopen_libcorva_lua(lua_State* L);
// The same module under its second name.
int luaopen_corvanite_lua(lua_State* L);
}
