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

void UpdateDispatcher::post(std::shared_ptr<const Smp::IEntryPoint> entryPoint) {
    const Smp::IEntryPoint* posted = entryPoint.get();
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued.push_back(std::move(entryPoint));
    }
    Smp::Services::EventId id = -1;
    try {
        // No lock of ours here: the scheduler may report to observers, or run us, meanwhile.
        id = scheduler->AddImmediateEvent(this);
    } catch (...) {
        withdraw(posted);
        throw;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (ranEarly.erase(id) == 0) {
        outstanding.insert(id);
    }
}

bool UpdateDispatcher::withdraw(const Smp::IEntryPoint* entryPoint) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = std::find_if(queued.begin(), queued.end(), [entryPoint](const auto& held) {
        return held.get() == entryPoint;
    });
    if (found == queued.end()) {
        return inProgress.count(entryPoint) == 0;
    }
    queued.erase(found);
    return true;
}

void UpdateDispatcher::Execute() const {
    std::deque<std::shared_ptr<const Smp::IEntryPoint>> batch;
    const Smp::Services::EventId id = scheduler->GetCurrentEventId();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (outstanding.erase(id) == 0) {
            ranEarly.insert(id);
        }
        ++running;
        batch.swap(queued);
        for (const auto& entryPoint : batch) {
            inProgress.insert(entryPoint.get());
        }
    }
    for (auto& entryPoint : batch) {
        try {
            entryPoint->Execute();
        } catch (...) {
        }
        std::lock_guard<std::mutex> lock(mutex);
        inProgress.erase(inProgress.find(entryPoint.get()));
        entryPoint.reset();  // the last owner of a handler may release it here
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
