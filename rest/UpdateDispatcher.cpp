#include "UpdateDispatcher.h"

#include <algorithm>
#include <vector>

namespace corvanite {
namespace rest {

UpdateDispatcher::UpdateDispatcher(Smp::String8 name, Smp::String8 description,
                                   Smp::IObject* parent, Smp::Services::IScheduler* scheduler)
    : tarnkit::EntryPoint(name, description, parent), scheduler(scheduler) {}

UpdateDispatcher::~UpdateDispatcher() {
    cancel();
}

std::uint64_t UpdateDispatcher::post(Work work) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ticket = ++lastTicket;
        queued.emplace_back(ticket, std::move(work));
    }
    Smp::Services::EventId id = -1;
    try {
        // No lock of ours here: the scheduler may report to observers, or run us, meanwhile.
        id = scheduler->AddImmediateEvent(this);
    } catch (...) {
        withdraw(ticket);
        throw;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (ranEarly.erase(id) == 0) {
        outstanding.insert(id);
    }
    return ticket;
}

bool UpdateDispatcher::withdraw(std::uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = std::find_if(queued.begin(), queued.end(),
                                    [ticket](const auto& held) { return held.first == ticket; });
    if (found == queued.end()) {
        return false;
    }
    queued.erase(found);
    return true;
}

void UpdateDispatcher::Execute() const {
    std::deque<std::pair<std::uint64_t, Work>> batch;
    const Smp::Services::EventId id = scheduler->GetCurrentEventId();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (outstanding.erase(id) == 0) {
            ranEarly.insert(id);
        }
        ++running;
        batch.swap(queued);
    }
    for (auto& work : batch) {
        try {
            work.second();
        } catch (...) {
        }
        work.second = nullptr;  // what the work holds is released here
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        --running;
    }
    idle.notify_all();
}

void UpdateDispatcher::cancel() {
    std::vector<Smp::Services::EventId> ids;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued.clear();
        ids.assign(outstanding.begin(), outstanding.end());
    }
    for (Smp::Services::EventId id : ids) {
        try {
            scheduler->RemoveEvent(id);
        } catch (const std::exception&) {
            // taken by the scheduler already: see below
        }
    }
    // A scheduler may be about to run an event that it no longer lets us remove; wait until
    // it has, and until no Execute runs.
    const auto deadline = std::chrono::steady_clock::now() + cancelTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const Smp::Services::EventId current = scheduler->GetCurrentEventId();
        std::unique_lock<std::mutex> lock(mutex);
        if (running == 0 && outstanding.count(current) == 0) {
            break;
        }
        idle.wait_for(lock, std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(mutex);
    outstanding.clear();
}

}  // namespace rest
}  // namespace corvanite
