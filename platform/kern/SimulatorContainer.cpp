/*
 * Keeps, besides the base container's list, a set of its components under its own mutex, so any
 * thread can ask holds, which answers by a hash lookup; each added component then goes to the
 * callback.
 */
#include "SimulatorContainer.h"

#include <utility>

namespace corvanite {
namespace kern {

SimulatorContainer::SimulatorContainer(Smp::String8 name, Smp::String8 description,
                                       Smp::IObject* parent, Added added)
    : Container(name, description, parent), added_(std::move(added)) {}

void SimulatorContainer::AddComponent(Smp::IComponent* component) {
    Container::AddComponent(component);
    {
        std::lock_guard<std::mutex> lock(membersMutex_);
        members_.insert(component);
    }
    // Called after the insert and outside the lock, so the callback already finds the component
    // through holds without blocking on the mutex.
    added_(component);
}

bool SimulatorContainer::holds(const Smp::IComponent* component) const {
    std::lock_guard<std::mutex> lock(membersMutex_);
    return members_.count(component) != 0;
}

}  // namespace kern
}  // namespace corvanite
