#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

#include "Smp/IEntryPoint.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/EntryPoint.h"

namespace corvanite {
namespace rest {

// The entry point through which the service runs work on the scheduler's thread. Each post
// queues an entry point and asks the scheduler for one immediate event of this dispatcher;
// the event runs every entry point queued so far. A posted entry point is shared-owned with
// whoever posted it, so it stays alive until it has run or been withdrawn, however late the
// scheduler comes; the scheduler itself only ever holds this long-lived dispatcher.
class UpdateDispatcher : public tarnkit::EntryPoint {
  public:
    UpdateDispatcher(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                     Smp::Services::IScheduler* scheduler);
    ~UpdateDispatcher() override;  // cancel()

    // Queues the entry point and posts an immediate event; the scheduler's exception passes
    // on after the entry point has been taken out again.
    void post(std::shared_ptr<const Smp::IEntryPoint> entryPoint);
    // Makes sure the entry point does not start any more: takes it out of the queue. False
    // when it runs at this moment (it then finishes on its own).
    bool withdraw(const Smp::IEntryPoint* entryPoint);
    // Runs the queued entry points on the calling thread; their exceptions are dropped (the
    // entry points posted here report their own failures).
    void Execute() const override;
    // Drops the queue, removes this dispatcher's events still held by the scheduler, and waits
    // (bounded) until no Execute runs any more. Called before the dispatcher goes away.
    void cancel();

  private:
    static constexpr std::chrono::seconds cancelTimeout{5};

    Smp::Services::IScheduler* scheduler;
    mutable std::mutex mutex;  // guards everything below
    mutable std::condition_variable idle;
    mutable std::deque<std::shared_ptr<const Smp::IEntryPoint>> queued;
    // Identifiers of the posted events that have not run yet, and of those that ran before
    // their post had recorded them.
    mutable std::set<Smp::Services::EventId> outstanding;
    mutable std::set<Smp::Services::EventId> ranEarly;
    mutable std::multiset<const Smp::IEntryPoint*> inProgress;  // posted ones running now
    mutable int running = 0;                                    // Execute calls under way
};

}  // namespace rest
}  // namespace corvanite
