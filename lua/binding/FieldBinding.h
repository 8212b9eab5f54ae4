#pragma once
// The Value property of fields: reading and writing simple and simple-array fields from Lua.
#include <sol/sol.hpp>

#include "Smp/AnySimple.h"
#include "Smp/IField.h"

// The Value property of fields: a simple field's value as a Lua value (nil for other fields).
sol::object fieldGetValue(Smp::IField* field, sol::this_state state);
// Sets a simple field, or every element of a simple-array field from a table of its size.
void fieldSetValue(Smp::IField* field, sol::object value);

// A simple value of the kind from a Lua value; throws for kind None and kinds above String8.
Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value);
// The same from the value at a stack position.
Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, lua_State* L, int index);
