#pragma once
#include <functional>
#include <lua.hpp>

#include "Smp/IObject.h"
#include "Smp/ISimulator.h"

namespace corvanite {
namespace lua {

// The first simulator up the parent chain, the object itself included; null when none.
Smp::ISimulator* simulatorOf(Smp::IObject* object);

// Runs `work` under the outside-access rule of the simulator that owns the object, for the Lua
// code running in L, and returns when it has run; its exception reaches the caller. Without
// such a simulator (none, or a kernel without the rule) it runs directly. While it waits for
// the scheduler's thread or the access lock, an interruption of L's code (a hook that raises an
// error, as the shell's Ctrl-C arms) ends the wait: the work is withdrawn, or waited for when it
// has started, then LuaError with the hook's error text is thrown. With `interrupted`, L's code
// has been interrupted already and its error is on its way: work that has to wait is withdrawn
// at the first look, and nothing is thrown for it. `work` must not touch a Lua state: it may
// run on another thread.
void accessOutside(lua_State* L, Smp::IObject* object, const std::function<void()>& work,
                   bool interrupted = false);

}  // namespace lua
}  // namespace corvanite
