#include "SimulatorOwner.h"

#include <new>
#include <stdexcept>
#include <string>

#include "support/ProtectedCall.h"

namespace corvanite {
namespace lua {

namespace {
const char* const _ownerMetatable = "corvanite.SimulatorOwner";
}  // namespace

void SimulatorOwner::adopt(lua_State* L, Smp::ISimulator* simulator,
                           std::unique_ptr<sys::DLib> library) {
    // The userdata is made in a protected call, so that a memory error cannot jump over us.
    if (!lua_checkstack(L, 2)) {
        delete simulator;
        throw std::runtime_error("not enough space left on Lua stack to keep the simulator");
    }
    lua_pushcfunction(L, &SimulatorOwner::create);
    std::string reason;
    if (!ProtectedCall::run(L, 0, 1, reason)) {
        delete simulator;
        throw std::runtime_error("can't keep the simulator: " + reason);
    }
    auto* owner = static_cast<SimulatorOwner*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    owner->simulator_ = simulator;
    owner->library_ = std::move(library);
}

SimulatorOwner::~SimulatorOwner() {
    // The simulator's code and objects may come from the library: it goes first.
    delete simulator_;
    library_.reset();
}

int SimulatorOwner::create(lua_State* L) {
    void* memory = lua_newuserdatauv(L, sizeof(SimulatorOwner), 0);
    new (memory) SimulatorOwner();
    if (luaL_newmetatable(L, _ownerMetatable)) {
        lua_pushcfunction(L, &SimulatorOwner::collect);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    luaL_ref(L, LUA_REGISTRYINDEX);
    return 1;
}

int SimulatorOwner::collect(lua_State* L) {
    static_cast<SimulatorOwner*>(lua_touserdata(L, 1))->~SimulatorOwner();
    return 0;
}

}  // namespace lua
}  // namespace corvanite
