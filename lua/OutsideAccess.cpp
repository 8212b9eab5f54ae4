/*
 * Finds the simulator above an object and runs work through that simulator's outside-access rule
 * when it has one, otherwise directly on the calling thread.
 */
#include "OutsideAccess.h"

#include "corvanite/kern/IOutsideAccess.h"

namespace corvanite {
namespace lua {

Smp::ISimulator* simulatorOf(Smp::IObject* object) {
    for (; object != nullptr; object = object->GetParent()) {
        if (auto* simulator = dynamic_cast<Smp::ISimulator*>(object)) {
            return simulator;
        }
    }
    return nullptr;
}

void accessOutside(Smp::IObject* object, const std::function<void()>& work) {
    // dynamic_cast of a null pointer gives null, so an object with no simulator above it takes the
    // direct path too.
    auto* rule = dynamic_cast<kern::IOutsideAccess*>(simulatorOf(object));
    if (rule == nullptr) {
        work();
        return;
    }
    rule->Access(work, nullptr);
}

}  // namespace lua
}  // namespace corvanite
