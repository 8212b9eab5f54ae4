#pragma once

namespace corvanite {
namespace kern {

// Implemented by components whose entry points or hooks may run unbounded foreign code (Lua).
// The simulator's destructor calls Interrupt() on every model and service that implements it
// (found with dynamic_cast), from the destroying thread, before it waits for the scheduler's
// thread; from then on that code must end soon (the Lua model raises a Lua error from a count
// hook). Must be safe to call from any thread while the component's code runs.
class IInterruptible {
  public:
    virtual ~IInterruptible() = default;
    virtual void Interrupt() noexcept = 0;
};

}  // namespace kern
}  // namespace corvanite
