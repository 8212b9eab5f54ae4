#pragma once
#include <functional>
#include <mutex>
#include <unordered_set>

#include "tarnkit/Container.h"

namespace corvanite {
namespace kern {

// One of the simulator's two containers: a component added to it is handed to the
// simulator, which brings it up to its phase. It also answers at once whether it holds a
// component, for the paths of log senders among thousands of models.
class SimulatorContainer : public tarnkit::Container {
  public:
    using Added = std::function<void(Smp::IComponent*)>;

    SimulatorContainer(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                       Added added);

    void AddComponent(Smp::IComponent* component) override;
    // Any thread may ask.
    bool holds(const Smp::IComponent* component) const;

  private:
    Added added_;
    mutable std::mutex membersMutex_;
    std::unordered_set<const Smp::IComponent*> members_;
};

}  // namespace kern
}  // namespace corvanite
