#pragma once

namespace corvanite {
namespace kern {

// Implemented by components that reach the simulator from threads of their own on behalf of
// others (a server, the thread that runs its commands). The simulator's destructor calls Stop()
// on every model and service that implements it (found with dynamic_cast), from the destroying
// thread, before it stops its scheduler and takes the tree apart. When Stop returns, no thread
// of the component calls into the simulator any more, and none will; the component stays
// whole until it is destroyed. Stop may block until work already under way has finished.
class IStoppable {
  public:
    virtual ~IStoppable() = default;
    virtual void Stop() noexcept = 0;
};

}  // namespace kern
}  // namespace corvanite
