#pragma once
#include <functional>

#include "Smp/IObject.h"
#include "Smp/ISimulator.h"

namespace corvanite {
namespace lua {

// The first simulator up the parent chain, the object itself included; null when none.
Smp::ISimulator* simulatorOf(Smp::IObject* object);

// Runs `work` under the outside-access rule of the simulator that owns the object, and returns
// when it has run; its exception reaches the caller. Without such a simulator (none, or a kernel
// without the rule) it runs directly. `work` must not touch a Lua state: it may run on the
// scheduler's thread.
void accessOutside(Smp::IObject* object, const std::function<void()>& work);

}  // namespace lua
}  // namespace corvanite
