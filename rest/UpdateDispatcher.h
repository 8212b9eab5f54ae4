#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "Smp/Services/IScheduler.h"
#include "tarnkit/EntryPoint.h"

namespace corvanite {
namespace rest {

// The entry point through which the service runs work on the scheduler's thread. Each post
// queues a work and asks the scheduler for one immediate event of this dispatcher; the event
// runs every work queued so far. The scheduler itself only ever holds this long-lived
// dispatcher, however late it comes.
class UpdateDispatcher : public tarnkit::EntryPoint {
  public:
    using Work = std::function<void()>;

    UpdateDispatcher(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                     Smp::Services::IScheduler* scheduler);
    ~UpdateDispatcher() override;  // cancel()

    // Queues the work and posts an immediate event; gives the work's ticket (> 0). The
    // scheduler's exception passes on after the work has been taken out again.
    std::uint64_t post(Work work);
    // Takes the work out of the queue: true when it will not run; false when it runs or ran.
    bool withdraw(std::uint64_t ticket);
    // Runs the queued works on the calling thread; their exceptions are dropped (the works
    // posted here report their own failures).
    void Execute() const override;
    // Drops the queue, removes this dispatcher's events still held by the scheduler, and waits
    // (bounded) until no Execute runs any more. Called before the dispatcher goes away.
    void cancel();

  private:
    static constexpr std::chrono::seconds cancelTimeout{5};

    Smp::Services::IScheduler* scheduler;
    mutable std::mutex mutex;  // guards everything below
    mutable std::condition_variable idle;
    mutable std::deque<std::pair<std::uint64_t, Work>> queued;
    std::uint64_t lastTicket = 0;
    // Identifiers of the posted events that have not run yet, and of those that ran before
    // their post had recorded them.
    mutable std::set<Smp::Services::EventId> outstanding;
    mutable std::set<Smp::Services::EventId> ranEarly;
    mutable int running = 0;  // Execute calls under way
};

}  // namespace rest
}  // namespace corvanite
