#pragma once
// SMP objects in Lua: the most specific usertype of an object, child look-up by key, the
// simulator's new-index lines and CreateChild of components.
#include <sol/sol.hpp>

#include "Smp/IComponent.h"
#include "Smp/IObject.h"
#include "Smp/ISimulator.h"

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
