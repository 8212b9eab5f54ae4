#include "OutsideAccessRule.h"

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "AccessWaiter.h"

namespace corvanite {
namespace kern {

OutsideAccessRule::OutsideAccessRule(Scheduler scheduler)
    : scheduler_(std::move(scheduler)), lockWaiter_([this] { serveQueued(); }) {}

OutsideAccessRule::~OutsideAccessRule() {
    stop();
}

bool OutsideAccessRule::runsHere() const {
    return scheduler_.onItsThread() || lock_.heldHere();
}

std::uint64_t OutsideAccessRule::submit(Work work) {
    if (runsHere()) {
        work();
        return 0;
    }
    std::unique_lock<AccessLock> held(lock_, std::try_to_lock);
    if (!held.owns_lock()) {
        // Queued first, then told: the rule's thread looks at the queue only after it has taken
        // the lock, so the work is never left behind.
        const std::uint64_t ticket = queue_.push(std::move(work));
        lockWaiter_.due();
        return ticket;
    }
    if (!scheduler_.executing()) {
        work();
        return 0;
    }
    // Queued under the lock: a hold runs it before the simulator reads Standby.
    const std::uint64_t ticket = queue_.push(std::move(work));
    held.unlock();
    post(ticket);
    return ticket;
}

void OutsideAccessRule::post(std::uint64_t ticket) {
    try {
        scheduler_.post();
    } catch (...) {
        queue_.withdraw(ticket);
        throw;
    }
}

bool OutsideAccessRule::withdraw(std::uint64_t ticket) {
    return queue_.withdraw(ticket);
}

bool OutsideAccessRule::access(const Work& work, const Interrupted& interrupted) {
    auto waiter = std::make_shared<AccessWaiter>();
    const std::uint64_t ticket = submit(AccessWaiter::wrap(work, waiter));
    if (ticket == 0 || !interrupted) {
        waiter->wait();
        return true;
    }
    while (!waiter->waitFor(pollInterval)) {
        if (interrupted()) {
            // Work that has started may hold references into the caller's frame.
            if (!withdraw(ticket)) {
                waiter->wait();
            }
            return false;
        }
    }
    return true;
}

void OutsideAccessRule::runQueued() {
    queue_.runQueued(scheduler_.failed);
}

void OutsideAccessRule::serveQueued() {
    std::lock_guard<AccessLock> held(lock_);
    if (!scheduler_.executing()) {
        runQueued();
        return;
    }
    try {
        scheduler_.post();
    } catch (const std::exception& e) {
        scheduler_.failed(e.what());
    }
}

void OutsideAccessRule::stop() {
    queue_.clear();
    lockWaiter_.stop();
}

}  // namespace kern
}  // namespace corvanite
