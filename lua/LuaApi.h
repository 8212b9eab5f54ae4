#pragma once
// The Lua module libcorva_lua / corvanite_lua: its entry points and the functions that the SMP
// usertypes bind. Objects handed to Lua are non-owning pointers; errors leave as C++ exceptions
// that the binding turns into Lua errors.
#include <sol/sol.hpp>

#include "Smp/AnySimple.h"
#include "Smp/IComponent.h"
#include "Smp/IField.h"
#include "Smp/IObject.h"
#include "Smp/ISimulator.h"

extern "C" {
// Opens Lua's base library in the state and returns the module table (one result).
int luaopen_libcorva_lua(lua_State* L);
// The same module under its second name.
int luaopen_corvanite_lua(lua_State* L);
}

// The object as the most specific usertype the binding offers for it; nil for null.
sol::object solCastObject(Smp::IObject* object, sol::this_state state);

// The child that the key names: a string as it is, an integer i as "[i-1]", anything else as
// the empty name; nil when there is none.
sol::object objectIndex(Smp::IObject* object, sol::object key, sol::this_state state);

// Assignment to a key that the simulator's usertype does not bind: diagnostic lines only.
void simulatorNewIndex(Smp::ISimulator& simulator, sol::object key, sol::object value,
                       sol::this_state state);

// CreateChild of a component: a child of the type in the named container; true when made.
bool componentCreateChild(Smp::IComponent* component, Smp::String8 type, Smp::String8 container,
                          Smp::String8 name, Smp::String8 description);

// The Value property of fields: a simple field's value as a Lua value (nil for other fields).
sol::object fieldGetValue(Smp::IField* field, sol::this_state state);
// Sets a simple field, or every element of a simple-array field from a table of its size.
void fieldSetValue(Smp::IField* field, sol::object value);

// A simple value of the kind from a Lua value; throws for kind None and kinds above String8.
Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value);

// Loads the kernel library of the table's `lib`, makes a simulator with a LuaBuilder given the
// table, and returns it as an Smp.ISimulator reference; the Lua state owns the simulator and
// the library (SimulatorOwner). Gives nil with no message when the library has no entry
// CreateSimulator, and nil after the line "Can't create simulator: " and the message on
// standard error when a step raises a runtime error; a Lua error stays a Lua error. Only a Lua
// table passes: a userdata is refused like any other value.
sol::object CreateSimulator(sol::lua_table table, sol::this_state state);
