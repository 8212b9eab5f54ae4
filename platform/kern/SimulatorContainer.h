#pragma once
#include <functional>

#include "tarnkit/Container.h"

namespace corvanite {
namespace kern {

// One of the simulator's two containers: a component added to it is handed to the
// simulator, which brings it up to its phase.
class SimulatorContainer : public tarnkit::Container {
  public:
    using Added = std::function<void(Smp::IComponent*)>;

    SimulatorContainer(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                       Added added);

    void AddComponent(Smp::IComponent* component) override;

  private:
    Added added;
};

}  // namespace kern
}  // namespace corvanite
