#pragma once
// CreateSimulator of the module: a kernel simulator with its simulation builder.
#include <sol/sol.hpp>

// Loads the kernel library of the table's `lib`, makes a simulator with a LuaBuilder given the
// table, and returns it; nil (with a line on standard error) when that fails. Only a Lua table
// passes: a userdata is refused like any other value.
sol::object CreateSimulator(sol::lua_table table, sol::this_state state);
