/*
 * A ticketed first-in, first-out queue of works that share one mutex. push appends under a rising
 * ticket, withdraw removes one work by ticket, clear drops them all, and runQueued drains only
 * what was queued when it started. Each work leaves the deque under the lock but runs, and is
 * destroyed, outside it, so a work may push or withdraw without deadlocking.
 */
#include "OutsideWorkQueue.h"

#include <algorithm>
#include <exception>

namespace corvanite {
namespace kern {

std::uint64_t OutsideWorkQueue::push(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    works_.emplace_back(ticket, std::move(work));
    return ticket;
}

bool OutsideWorkQueue::withdraw(std::uint64_t ticket) {
    Work taken;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    auto queued = std::find_if(works_.begin(), works_.end(),
                               [ticket](const auto& work) { return work.first == ticket; });
    if (queued == works_.end()) {
        return false;
    }
    taken = std::move(queued->second);
    works_.erase(queued);
    return true;
}

// Tickets rise in push order, so the front holds the lowest remaining ticket and one comparison
// ends the snapshot.
bool OutsideWorkQueue::takeFirst(std::uint64_t last, Work& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (works_.empty() || works_.front().first > last) {
        return false;
    }
    work = std::move(works_.front().second);
    works_.pop_front();
    return true;
}

void OutsideWorkQueue::runQueued(const Failure& failed) {
    std::uint64_t last = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With tickets 1 to 3 issued, nextTicket_ is 4 and last is 3. A work pushed during the run
        // gets ticket 4 and stops the loop.
        last = nextTicket_ - 1;
    }
    Work work;
    while (takeFirst(last, work)) {
        try {
            work();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown exception");
        }
        // This releases what the work owns here, outside the lock. Move-assigning into a work that
        // still holds a target inside takeFirst would destroy that target under the lock.
        work = nullptr;
    }
}

void OutsideWorkQueue::clear() {
    std::deque<std::pair<std::uint64_t, Work>> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(works_);
}

}  // namespace kern
}  // namespace corvanite
