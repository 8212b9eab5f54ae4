#include "SimulatorContainer.h"

#include <utility>

namespace corvanite {
namespace kern {

SimulatorContainer::SimulatorContainer(Smp::String8 name, Smp::String8 description,
                                       Smp::IObject* parent, Added added)
    : Container(name, description, parent), added(std::move(added)) {}

void SimulatorContainer::AddComponent(Smp::IComponent* component) {
    Container::AddComponent(component);
    added(component);
}

}  // namespace kern
}  // namespace corvanite
