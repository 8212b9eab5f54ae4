/*
 * Queues work posted from other threads, each item tagged with a rising ticket, for one thread to
 * run in order. push returns the ticket, and withdraw removes work that is still queued by that
 * ticket. runAll takes one item at a time under the lock and runs it outside the lock. It reports
 * each exception through the failure callback and carries on with the rest.
 */
#include "OutsideWorkQueue.h"

#include <algorithm>
#include <exception>

namespace corvanite {
namespace kern {

std::uint64_t OutsideWorkQueue::push(Work work) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::uint64_t ticket = nextTicket++;
    works.emplace_back(ticket, std::move(work));
    return ticket;
}

bool OutsideWorkQueue::withdraw(std::uint64_t ticket) {
    Work taken;  // destroyed outside the lock: it may own what its caller waits on
    std::lock_guard<std::mutex> lock(mutex);
    auto queued = std::find_if(works.begin(), works.end(),
                               [ticket](const auto& work) { return work.first == ticket; });
    if (queued == works.end()) {
        return false;
    }
    taken = std::move(queued->second);
    works.erase(queued);
    return true;
}

bool OutsideWorkQueue::takeFirst(Work& work) {
    std::lock_guard<std::mutex> lock(mutex);
    if (works.empty()) {
        return false;
    }
    work = std::move(works.front().second);
    works.pop_front();
    return true;
}

void OutsideWorkQueue::runAll(const Failure& failed) {
    Work work;
    // Because each item is taken under its own lock, work pushed while runAll is running is run in
    // the same call.
    while (takeFirst(work)) {
        try {
            work();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown exception");
        }
        // Drops what the finished work holds before the next item is taken.
        work = nullptr;
    }
}

void OutsideWorkQueue::clear() {
    // Declared before the lock, so the dropped work is destroyed only after the lock is released.
    std::deque<std::pair<std::uint64_t, Work>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    dropped.swap(works);
}

}  // namespace kern
}  // namespace corvanite
