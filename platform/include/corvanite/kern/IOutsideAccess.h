#pragma once
#include <cstdint>
#include <functional>

namespace corvanite {
namespace kern {

// The one rule for every access to a simulator from outside its scheduler's thread: while the
// simulator executes, outside work runs on the scheduler's thread between events; otherwise on
// the caller's thread under the simulator's access lock. Outside works never overlap one
// another, a scheduler event, Store or Restore.
class IOutsideAccess {
  public:
    using Work = std::function<void()>;
    virtual ~IOutsideAccess() = default;

    // When the simulator does not execute (or on the scheduler's own thread): runs `work` now on
    // the calling thread, under the access lock, and returns 0; its exception passes to the
    // caller. Otherwise queues it for the scheduler's thread and returns its ticket (> 0).
    // Queued work runs exactly once: on the scheduler's thread between events, or, when a Hold
    // comes first, on the holding thread under the access lock once the scheduler has stopped
    // and before the state reads Standby. It is dropped unrun only when the simulator is
    // destroyed. Queued work must not throw (a throw is logged through the simulator's logger and
    // dropped). Which branch is taken depends only on the simulator's real state.
    virtual std::uint64_t Submit(Work work) = 0;
    // Takes queued work out before it starts: true when it will not run; false when it has
    // started or run, or the ticket is unknown.
    virtual bool Withdraw(std::uint64_t ticket) = 0;
    // Runs `work` under the rule and returns when it has run; its exception reaches the caller
    // (also when it ran on the scheduler's thread). For scripts. From the scheduler's own
    // thread: runs now.
    virtual void Access(const Work& work) = 0;
};

}  // namespace kern
}  // namespace corvanite
