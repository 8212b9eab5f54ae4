#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

#include "AccessLock.h"
#include "OutsideWorkQueue.h"
#include "WorkThread.h"

namespace corvanite {
namespace kern {

// The rule for every access to a simulator from outside its scheduler's thread (the contract of
// kern::IOutsideAccess), over what its kernel tells of the scheduler. While the simulator
// executes, outside work is queued for the scheduler's thread. Otherwise it runs under the
// access lock: at once on the calling thread when the lock is free, else on a thread of the
// rule's own that waits for the lock, so that a caller never waits for it. Kept by the kernel for
// its simulators and by the REST service for a kernel that offers no rule.
class OutsideAccessRule {
  public:
    using Work = std::function<void()>;
    using Interrupted = std::function<bool()>;

    // What the rule needs of the simulator's scheduler.
    struct Scheduler {
        // Whether the simulator executes; asked with the access lock held, and only changed
        // under it.
        std::function<bool()> executing;
        // Has the scheduler's thread call runQueued() soon, between events. May throw.
        std::function<void()> post;
        // Whether the calling thread is the scheduler's.
        std::function<bool()> onItsThread;
        // Told what a queued work threw.
        std::function<void(const char* what)> failed;
    };

    explicit OutsideAccessRule(Scheduler scheduler);
    ~OutsideAccessRule();  // stop()
    OutsideAccessRule(const OutsideAccessRule&) = delete;
    OutsideAccessRule& operator=(const OutsideAccessRule&) = delete;

    // The simulator's access lock; the simulator's own steps that must not overlap outside work
    // hold it.
    AccessLock& accessLock() { return lock_; }

    // On the scheduler's thread, or under the access lock, or when the lock is free and the
    // simulator does not execute: runs the work now and gives 0 (its exception passes on).
    // Otherwise queues it and gives its ticket (> 0); when post() throws, the work is taken out
    // again and the exception passes on.
    std::uint64_t submit(Work work);
    // True when the queued work is taken out before it started: it will not run.
    bool withdraw(std::uint64_t ticket);
    // Runs the work under the rule and waits for its end; its exception passes on. While it
    // waits, `interrupted` (may be empty) is asked every few milliseconds; once it gives true the
    // work is withdrawn, or waited for when it has started, and the result is false.
    bool access(const Work& work, const Interrupted& interrupted);
    // Runs the queued works on the calling thread: the scheduler's, between events, or one that
    // holds the access lock while the simulator does not execute.
    void runQueued();
    // Drops the queued works unrun (their waiters are told) and ends the rule's thread once the
    // work it runs has returned.
    void stop();

  private:
    static constexpr std::chrono::milliseconds pollInterval{10};

    bool runsHere() const;
    void post(std::uint64_t ticket);
    // The round of the rule's thread: takes the lock for the works that found it taken.
    void serveQueued();

    const Scheduler scheduler_;
    AccessLock lock_;
    OutsideWorkQueue queue_;
    WorkThread lockWaiter_;  // last: its rounds use the members above
};

}  // namespace kern
}  // namespace corvanite
