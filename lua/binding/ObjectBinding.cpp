/*
 * Gives Lua each SMP object as the most specific usertype it implements, and finds children by
 * key. solCastObject tries a fixed list of dynamic casts in order. objectIndex turns a Lua key
 * into a child name and returns the child through solCastObject. simulatorNewIndex only prints
 * diagnostic lines and type-checks a time keeper assigned to one key. componentCreateChild passes
 * the creation to the LuaBuilder of the component's simulator.
 */
#include "ObjectBinding.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "OutsideAccess.h"
#include "Smp/IComposite.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IOutputField.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/ITimeKeeper.h"
#include "builder/LuaBuilder.h"
#include "support/LuaError.h"
#include "support/LuaStack.h"

using corvanite::lua::LuaError;
using corvanite::lua::LuaStack;

namespace {

// The object as usertype T when it implements T.
template <typename T>
bool castTo(Smp::IObject* object, lua_State* L, sol::object& result) {
    // dynamic_cast gives null when the object does not implement T; result is then left as it was,
    // and the caller goes on to the next cast.
    auto* cast = dynamic_cast<T*>(object);
    if (cast != nullptr) {
        result = sol::make_object(L, cast);
    }
    return cast != nullptr;
}

using Cast = bool (*)(Smp::IObject*, lua_State*, sol::object&);

// Tried in this order: the first interface that the object implements picks its usertype.
const Cast _casts[] = {
    &castTo<Smp::IOutputField>, &castTo<Smp::IField>,
    &castTo<Smp::IEntryPoint>,  &castTo<Smp::Services::IResolver>,
    &castTo<Smp::ISimulator>,   &castTo<Smp::IComponent>,
    &castTo<Smp::IObject>,
};

// "[n]" for the one-based Lua position i: n = i - 1 on the low 32 bits, wrapping.
std::string elementName(lua_Integer position) {
    // Position 3 gives "[2]". Position 0 gives low 0, and 0 - 1 wraps to 0xFFFFFFFF, read as -1,
    // so the name is "[-1]".
    auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(position));
    auto zeroBased = static_cast<std::int32_t>(low - 1u);
    return "[" + std::to_string(zeroBased) + "]";
}

// Only a string or a Lua integer names a child. A float key such as 2.0 is not an integer to
// lua_isinteger, so it gives the empty name, as every other type does.
std::string childName(const sol::object& key) {
    lua_State* L = key.lua_state();
    key.push();
    std::string name;
    if (lua_type(L, -1) == LUA_TSTRING) {
        name = lua_tostring(L, -1);
    } else if (lua_isinteger(L, -1)) {
        name = elementName(lua_tointeger(L, -1));
    }
    // The key was pushed only to be read; popping it leaves the stack as it was found.
    lua_pop(L, 1);
    return name;
}

// The value as a pointer of usertype T, nil as null; the binding's type-check texts otherwise.
template <typename T>
T* checkObject(const sol::object& value) {
    lua_State* L = value.lua_state();
    value.push();
    const char* reason = nullptr;
    // The handler only records sol2's message so it can be appended to the binding's own type
    // error; returning 0 lets check report the failure.
    auto handler = [&reason](lua_State*, int, sol::type, sol::type, const char* message) {
        reason = message;
        return 0;
    };
    T* result = nullptr;
    // nil skips the check and yields null.
    if (lua_type(L, -1) != LUA_TNIL) {
        if (sol::stack::check<T*>(L, -1, handler)) {
            result = sol::stack::get<T*>(L, -1);
        } else {
            std::string text = LuaStack::typeError(-1, "userdata", LuaStack::typeName(L, -1));
            // The value is popped before the throw, so the stack is balanced on the error path
            // too.
            lua_pop(L, 1);
            throw LuaError(reason != nullptr ? text + ": " + reason : text);
        }
    }
    lua_pop(L, 1);
    return result;
}

void debugLine(const std::string& text) {
    std::cout << "Debug myNewIndex: " << text << std::endl;
}
}  // namespace

sol::object solCastObject(Smp::IObject* object, sol::this_state state) {
    sol::object result = sol::make_object(state.lua_state(), sol::lua_nil);
    if (object != nullptr) {
        // The order decides the usertype: IOutputField comes before IField because an output field
        // is also a field. IObject comes last and matches any non-null object, so only a null
        // object gives nil.
        for (Cast cast : _casts) {
            if (cast(object, state, result)) {
                break;
            }
        }
    }
    return result;
}

sol::object objectIndex(Smp::IObject* object, sol::object key, sol::this_state state) {
    if (object == nullptr) {
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
    // A key that names no child makes GetChild return null, which comes back as nil.
    return solCastObject(object->GetChild(childName(key).c_str()), state);
}

void simulatorNewIndex(Smp::ISimulator& simulator, sol::object key, sol::object value,
                       sol::this_state) {
    // Every assignment to an unbound key prints the simulator's name. Keys other than the string
    // "testTK" are then dropped, and the assignment has no effect.
    debugLine(simulator.GetName());
    if (key.get_type() != sol::type::string || key.as<std::string>() != "testTK") {
        return;
    }
    debugLine("Test assign object");
    // The value must be nil or an ITimeKeeper userdata; anything else raises LuaError out of the
    // assignment.
    Smp::Services::ITimeKeeper* timeKeeper = checkObject<Smp::Services::ITimeKeeper>(value);
    if (timeKeeper != nullptr) {
        debugLine(timeKeeper->GetName());
        debugLine(std::to_string(timeKeeper->GetSimulationTime()));
    }
}

bool componentCreateChild(Smp::IComponent* component, Smp::String8 type, Smp::String8 container,
                          Smp::String8 name, Smp::String8 description) {
    // Only a component that is also IComposite has containers to create into; any other makes
    // CreateChild return false.
    auto* composite = dynamic_cast<Smp::IComposite*>(component);
    if (composite == nullptr) {
        return false;
    }
    Smp::ISimulator* simulator = corvanite::lua::simulatorOf(component);
    return simulator != nullptr &&
           corvanite::lua::LuaBuilder::componentCreateComponent(
               simulator, composite, type, container, name, description) != nullptr;
}
