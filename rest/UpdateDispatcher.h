#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

#include "Smp/Services/IScheduler.h"
#include "tarnkit/EntryPoint.h"

namespace corvanite {
namespace rest {

// The entry point through which the service runs work on the scheduler's thread. Each post asks
// the scheduler for one immediate event of this dispatcher, whose execution runs what is queued
// by then. The scheduler itself only ever holds this long-lived dispatcher, however late it
// comes.
class UpdateDispatcher : public tarnkit::EntryPoint {
  public:
    // `run` runs the queued work; it must not throw.
    UpdateDispatcher(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                     Smp::Services::IScheduler* scheduler, std::function<void()> run);
    ~UpdateDispatcher() override;  // cancel()

    // Posts an immediate event of this dispatcher; the scheduler's exception passes on.
    void post();
    // Runs the queued work on the calling thread.
    void Execute() const override;
    // Removes this dispatcher's events still held by the scheduler, and waits (bounded) until
    // no Execute runs any more. Called before the dispatcher goes away.
    void cancel();

  private:
    static constexpr std::chrono::seconds cancelTimeout{5};

    Smp::Services::IScheduler* scheduler_;
    const std::function<void()> run_;
    mutable std::mutex mutex_;  // guards everything below
    mutable std::condition_variable idle_;
    // Identifiers of the posted events that have not run yet, and of those that ran before
    // their post had recorded them.
    mutable std::set<Smp::Services::EventId> outstanding_;
    mutable std::set<Smp::Services::EventId> ranEarly_;
    mutable int running_ = 0;  // Execute calls under way
};

}  // namespace rest
}  // namespace corvanite
