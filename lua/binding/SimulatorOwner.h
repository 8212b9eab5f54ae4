#pragma once
#include <lua.hpp>
#include <memory>

#include "DLib.h"
#include "Smp/ISimulator.h"

namespace corvanite {
namespace lua {

// Keeps a simulator made by CreateSimulator, and the kernel library that made it, for as long as
// the Lua state that its builder references. The owner is a userdata referenced from the
// state's registry, so it is never collected before the state closes: its __gc runs when the
// state closes, while the state is still valid, and deletes the simulator, then closes the
// library.
class SimulatorOwner {
  public:
    // Hands both to a new owner in the state. On failure, deletes the simulator, closes the
    // library and throws std::runtime_error. Raises no Lua error.
    static void adopt(lua_State* L, Smp::ISimulator* simulator, std::unique_ptr<sys::DLib> library);

    SimulatorOwner() noexcept = default;
    ~SimulatorOwner();
    SimulatorOwner(const SimulatorOwner&) = delete;
    SimulatorOwner& operator=(const SimulatorOwner&) = delete;

  private:
    // Protected body: pushes a new empty owner, referenced from the registry.
    static int create(lua_State* L);
    // __gc of the owner.
    static int collect(lua_State* L);

    Smp::ISimulator* simulator_ = nullptr;
    std::unique_ptr<sys::DLib> library_;
};

}  // namespace lua
}  // namespace corvanite
