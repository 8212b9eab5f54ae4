/*
 * Builds a simulator for Lua's CreateSimulator from a kernel library named in a table. readNames
 * reads lib, name and description. makeSimulator opens the library, calls its CreateSimulator
 * entry and hands the simulator and library to a SimulatorOwner in the state. addBuilder then
 * gives the simulator a LuaBuilder configured from the same table. A std::runtime_error along the
 * way becomes nil plus a line on standard error.
 */
#include "SimulatorCreation.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "DLib.h"
#include "SimulatorOwner.h"
#include "builder/LuaBuilder.h"
#include "support/LuaError.h"
#include "support/LuaStack.h"

using corvanite::lua::LuaError;
using corvanite::lua::LuaStack;

namespace {

using KernelEntry = Smp::ISimulator* (*)(Smp::String8, Smp::String8, Smp::IObject*);

const char* const _builderName = "LuaBuilder";
const char* const _builderDescription = "Simulation builder from lua script";

struct SimulatorNames {
    std::string lib;
    std::string name;
    std::string description;
};

// The string at key of the table at index, or the fallback for any other value.
std::string optionalText(lua_State* L, int table, const char* key, const char* fallback) {
    LuaStack::getField(L, table, key);
    // Only a real string counts: name = 5 is not converted, so it gives the fallback "simulator".
    std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
    lua_pop(L, 1);
    return text;
}

SimulatorNames readNames(const sol::table& table) {
    lua_State* L = table.lua_state();
    table.push();
    // This absolute index stays valid while getField pushes values above it.
    const int index = lua_gettop(L);
    SimulatorNames names;
    LuaStack::getField(L, index, "lib");
    // lib has no fallback. readNames runs before CreateSimulator's try, so an error from
    // checkString is not turned into nil.
    names.lib = LuaStack::checkString(L, -1, -1);
    lua_pop(L, 1);
    names.name = optionalText(L, index, "name", "simulator");
    names.description = optionalText(L, index, "description", "");
    lua_pop(L, 1);
    return names;
}

// A new simulator from the kernel library, kept with the library by the state; null when the
// library has no kernel entry (the library is closed again).
Smp::ISimulator* makeSimulator(lua_State* L, const SimulatorNames& names) {
    auto library = std::make_unique<corvanite::sys::DLib>(names.lib.c_str());
    void* entry = library->handler->getEntry("CreateSimulator");
    // Returning here destroys the unique_ptr, which closes the library again.
    if (entry == nullptr) {
        return nullptr;
    }
    Smp::ISimulator* simulator = reinterpret_cast<KernelEntry>(entry)(
        names.name.c_str(), names.description.c_str(), nullptr);
    if (simulator == nullptr) {
        throw std::runtime_error("the kernel library " + names.lib + " made no simulator");
    }
    // On failure, adopt deletes the simulator and closes the library itself, then throws
    // std::runtime_error, which becomes nil below.
    corvanite::lua::SimulatorOwner::adopt(L, simulator, std::move(library));
    return simulator;
}

void addBuilder(Smp::ISimulator* simulator, const sol::table& table) {
    auto builder =
        std::make_unique<corvanite::lua::LuaBuilder>(_builderName, _builderDescription, simulator);
    // If AddService throws, the unique_ptr still deletes the LuaBuilder; the pointer is released
    // only after AddService returns.
    simulator->AddService(builder.get());
    corvanite::lua::LuaBuilder* added = builder.release();
    added->setConfiguration(table);
}

}  // namespace

sol::object CreateSimulator(sol::lua_table table, sol::this_state state) {
    const SimulatorNames names = readNames(table);
    try {
        Smp::ISimulator* simulator = makeSimulator(state, names);
        if (simulator == nullptr) {
            return sol::make_object(state.lua_state(), sol::lua_nil);
        }
        addBuilder(simulator, table);
        return sol::make_object(state.lua_state(), simulator);
    } catch (const LuaError&) {
        throw;
    } catch (const std::runtime_error& e) {
        std::cerr << "Can't create simulator: " << e.what() << std::endl;
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
}
