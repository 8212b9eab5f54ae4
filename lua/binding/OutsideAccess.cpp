#include "OutsideAccess.h"

#include <string>

#include "corvanite/kern/IOutsideAccess.h"
#include "support/LuaError.h"
#include "support/ProtectedCall.h"

namespace corvanite {
namespace lua {

namespace {

int doNothing(lua_State*) {
    return 0;
}

// Lets an armed hook fire: a call of a function that does nothing, in protected mode, raises
// the hook's error there. True, with the error's text, when one was raised.
bool raisedByHook(lua_State* L, std::string& error) {
    if (!lua_checkstack(L, 1)) {
        return false;
    }
    lua_pushcfunction(L, &doNothing);
    return !ProtectedCall::run(L, 0, 0, error);
}

}  // namespace

Smp::ISimulator* simulatorOf(Smp::IObject* object) {
    for (; object != nullptr; object = object->GetParent()) {
        if (auto* simulator = dynamic_cast<Smp::ISimulator*>(object)) {
            return simulator;
        }
    }
    return nullptr;
}

void accessOutside(lua_State* L, Smp::IObject* object, const std::function<void()>& work,
                   bool interrupted) {
    auto* rule = dynamic_cast<kern::IOutsideAccess*>(simulatorOf(object));
    if (rule == nullptr) {
        work();
        return;
    }
    std::string interruption;
    const auto poll = [L, interrupted, &interruption] {
        return interrupted || raisedByHook(L, interruption);
    };
    if (!rule->Access(work, poll) && !interrupted) {
        // Raised by the binding once this frame has gone.
        throw LuaError(interruption);
    }
}

}  // namespace lua
}  // namespace corvanite
