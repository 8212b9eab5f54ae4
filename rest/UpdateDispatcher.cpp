#include "UpdateDispatcher.h"

#include <utility>
#include <vector>

namespace corvanite {
namespace rest {

UpdateDispatcher::UpdateDispatcher(Smp::String8 name, Smp::String8 description,
                                   Smp::IObject* parent, Smp::Services::IScheduler* scheduler,
                                   std::function<void()> run)
    : tarnkit::EntryPoint(name, description, parent), scheduler_(scheduler), run_(std::move(run)) {}

UpdateDispatcher::~UpdateDispatcher() {
    cancel();
}

void UpdateDispatcher::post() {
    // No lock of ours here: the scheduler may report to observers, or run us, meanwhile.
    const Smp::Services::EventId id = scheduler_->AddImmediateEvent(this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (ranEarly_.erase(id) == 0) {
        outstanding_.insert(id);
    }
}

void UpdateDispatcher::Execute() const {
    const Smp::Services::EventId id = scheduler_->GetCurrentEventId();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (outstanding_.erase(id) == 0) {
            ranEarly_.insert(id);
        }
        ++running_;
    }
    run_();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
    }
    idle_.notify_all();
}

void UpdateDispatcher::cancel() {
    std::vector<Smp::Services::EventId> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ids.assign(outstanding_.begin(), outstanding_.end());
    }
    for (Smp::Services::EventId id : ids) {
        try {
            scheduler_->RemoveEvent(id);
        } catch (const std::exception&) {
            // taken by the scheduler already: see below
        }
    }
    // A scheduler may be about to run an event that it no longer lets us remove; wait until
    // it has, and until no Execute runs.
    const auto deadline = std::chrono::steady_clock::now() + cancelTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const Smp::Services::EventId current = scheduler_->GetCurrentEventId();
        std::unique_lock<std::mutex> lock(mutex_);
        if (running_ == 0 && outstanding_.count(current) == 0) {
            break;
        }
        idle_.wait_for(lock, std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    outstanding_.clear();
}

}  // namespace rest
}  // namespace corvanite
