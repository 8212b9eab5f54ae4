#include "UpdateDispatcher.h"

#include <utility>
#include <vector>

namespace corvanite {
namespace rest {

UpdateDispatcher::UpdateDispatcher(Smp::String8 name, Smp::String8 description,
                                   Smp::IObject* parent, Smp::Services::IScheduler* scheduler,
                                   std::function<void()> run)
    : tarnkit::EntryPoint(name, description, parent), scheduler(scheduler), run(std::move(run)) {}

UpdateDispatcher::~UpdateDispatcher() {
    cancel();
}

void UpdateDispatcher::post() {
    // No lock of ours here: the scheduler may report to observers, or run us, meanwhile.
    const Smp::Services::EventId id = scheduler->AddImmediateEvent(this);
    std::lock_guard<std::mutex> lock(mutex);
    if (ranEarly.erase(id) == 0) {
        outstanding.insert(id);
    }
}

void UpdateDispatcher::Execute() const {
    const Smp::Services::EventId id = scheduler->GetCurrentEventId();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (outstanding.erase(id) == 0) {
            ranEarly.insert(id);
        }
        ++running;
    }
    run();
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
