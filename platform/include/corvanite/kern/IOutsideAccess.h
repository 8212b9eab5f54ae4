#pragma once
#include <cstdint>
#include <functional>

namespace corvanite {
namespace kern {

// The one rule for every access to a simulator from outside its scheduler's thread: while the
// simulator executes, outside work runs on the scheduler's thread between events; otherwise
// under the simulator's access lock. Outside works never overlap one another, a scheduler event,
// Store or Restore. No caller of Submit ever waits for the access lock.
class IOutsideAccess {
  public:
    using Work = std::function<void()>;
    // Asked while Access waits; true asks to give the wait up.
    using Interrupted = std::function<bool()>;
    virtual ~IOutsideAccess() = default;

    // On the scheduler's own thread, on a thread that holds the access lock, or when the
    // simulator does not execute and the lock is free: runs `work` now on the calling thread
    // (under the access lock unless on the scheduler's thread) and returns 0; its exception
    // passes to the caller. Otherwise queues it and returns its ticket (> 0) at once: while the
    // simulator executes, for the scheduler's thread; while the lock is taken, for a thread of
    // the simulator's own that waits for the lock and then runs it, or, should the simulator
    // execute by then, hands it to the scheduler's thread.
    // Queued work runs exactly once: on the scheduler's thread between events while the
    // simulator executes, otherwise under the access lock (when a Hold comes first, on the
    // holding thread once the scheduler has stopped and before the state reads Standby). It is
    // dropped unrun only when the simulator is destroyed, its last copy destroyed then. Queued
    // work must not throw (a throw is logged through the simulator's logger and dropped). Which
    // branch is taken depends only on the simulator's real state.
    virtual std::uint64_t Submit(Work work) = 0;
    // Takes queued work out before it starts: true when it will not run; false when it has
    // started or run, or the ticket is unknown.
    virtual bool Withdraw(std::uint64_t ticket) = 0;
    // Runs `work` under the rule and returns true when it has run; its exception reaches the
    // caller (also when it ran on another thread). For scripts: the caller may wait for the lock
    // or the scheduler. While it waits, `interrupted` (may be empty) is asked on the calling
    // thread every few milliseconds; once it gives true, the work is withdrawn when it has not
    // started, or else waited for, and Access returns false. From the scheduler's own thread:
    // runs now.
    virtual bool Access(const Work& work, const Interrupted& interrupted) = 0;
};

}  // namespace kern
}  // namespace corvanite
