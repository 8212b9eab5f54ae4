#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Smp/Services/ILogger.h"
#include "Smp/Services/IScheduler.h"
#include "TimeKeeper.h"
#include "corvanite/kern/Schedule.h"
#include "tarnkit/Service.h"
#include "tarnkit/smpext/ISchedulerObserver.h"

namespace corvanite {
namespace kern {

// Executes scheduled entry points on its own thread while the simulator executes: immediate
// events first, in the order they were added, then simulation-time events due by the time
// keeper's clock, by time, then priority (sortKey, larger first), then scheduling order.
//
// Records are handed to observers outside the scheduler's lock. A record that some thread
// announces, changes or executes outside the lock is held by that thread; nobody else
// executes, changes or deletes it meanwhile (a removal is then left to the holder). So every
// record stays valid from its notifyScheduled until its notifyCompleted or notifyCanceled has
// returned, and a record's sort keys change only between a notifyCompleted and the next
// notifyScheduled.
class Scheduler : public tarnkit::Service, public virtual Smp::Services::IScheduler {
  public:
    // What the simulator does on the scheduler's thread, without the scheduler's lock.
    struct Hooks {
        std::function<void()> afterEvent;  // after each event
        std::function<void()> posted;      // between events, after wake()
        std::function<void()> stopped;     // once it has stopped for a hold
    };

    Scheduler(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
              const TimeKeeper& clock, Smp::Services::ILogger& logger, Hooks hooks);
    ~Scheduler() override;

    Smp::Services::EventId AddImmediateEvent(const Smp::IEntryPoint* entryPoint) override;
    // First due `simulationTime` after the current simulation time (a negative delay: due at
    // once); Smp::Services::InvalidEventTime when that sum leaves the range of Duration.
    Smp::Services::EventId AddSimulationTimeEvent(const Smp::IEntryPoint* entryPoint,
                                                  Smp::Duration simulationTime,
                                                  Smp::Duration cycleTime,
                                                  Smp::Int64 repeat) override;
    void RemoveEvent(Smp::Services::EventId event) override;
    Smp::Services::EventId GetCurrentEventId() const override;
    // The time of the earliest simulation-time event that does not wait for a start event;
    // -1 when there is none.
    Smp::Duration GetNextScheduledEventTime() const override;

    // Executes events from now on.
    void start();
    // Executes the immediate events already added, then stops and runs the `stopped` hook.
    // Waits until that hook has returned, unless called on the scheduler's own thread.
    void hold();
    // Runs the `posted` hook between events, soon, while it executes events. For about 50 us
    // after the hook last ran, the thread stays awake (yielding) rather than waiting, so that
    // work posted meanwhile runs without the wake-up of a waiting thread.
    void wake();
    // Whether the calling thread is the scheduler's own.
    bool onItsThread() const;
    // Ends the scheduler's thread; pending records are dropped without notification.
    void shutdown();

    void addObserver(tarnkit::smpext::ISchedulerObserver* observer);
    void removeObserver(tarnkit::smpext::ISchedulerObserver* observer);
    // Throw std::invalid_argument for an event identifier the scheduler does not hold.
    void setStartOnEvent(Smp::Services::EventId scheduled, Smp::Services::EventId event);
    void setStopOnEvent(Smp::Services::EventId scheduled, Smp::Services::EventId event);
    // Starts the records waiting for the event and cancels those it stops.
    void eventEmitted(Smp::Services::EventId event);

  private:
    struct Entry {
        std::unique_ptr<Schedule> record;
        Smp::Duration offset;  // the delay given when the event was added
        bool immediate;
        std::uint64_t order;     // scheduling order among records due at the same moment
        std::thread::id holder;  // the thread working on the record outside the lock
        bool cancelRequested;
    };
    using Entries = std::map<Smp::Services::EventId, Entry>;
    using Lock = std::unique_lock<std::mutex>;
    using Clock = std::chrono::steady_clock;

    Smp::Services::EventId add(const Smp::IEntryPoint* entryPoint, Smp::Duration time,
                               Smp::Duration offset, Smp::Duration period, Smp::Int64 repeat,
                               bool immediate);
    void loop();
    // Gives the lock up for a moment instead of waiting, so the loop looks again soon.
    void watch(Lock& lock);
    // Stops executing events and runs the `stopped` hook; called with the lock held.
    void stopForHold(Lock& lock);
    // The next entry to execute now, or end; sets `wait` when something is worth waiting for.
    Entries::iterator nextImmediate(bool& wait);
    Entries::iterator nextTimed(bool& wait, Smp::Duration& delay);
    void execute(const Smp::IEntryPoint* entryPoint);
    void finish(Smp::Services::EventId id);
    void release(Smp::Services::EventId id);
    void cancel(Lock& lock, Entries::iterator entry);
    Entries::iterator find(Smp::Services::EventId id);
    void change(Smp::Services::EventId id, const std::function<void(Entry&)>& update);
    bool heldByOther(const Entry& entry) const;

    void notifyScheduled(const Schedule* record);
    void notifyCompleted(Smp::Services::EventId id);
    void notifyCanceled(Smp::Services::EventId id);
    void notifyAll(const std::function<void(tarnkit::smpext::ISchedulerObserver*)>& call);
    void logFailure(const char* action, const char* what);

    const TimeKeeper& clock_;
    Smp::Services::ILogger& logger_;
    Hooks hooks_;

    mutable std::mutex mutex_;  // guards everything below up to the thread
    std::condition_variable changed_;
    Entries entries_;
    Smp::Services::EventId nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
    bool running_ = false;
    bool holdRequested_ = false;
    Smp::Services::EventId holdLimit_ = 0;  // the last immediate event to run before holding
    bool finishingHold_ = false;            // the `stopped` hook runs
    std::uint64_t holdsDone_ = 0;           // holds whose `stopped` hook has returned
    bool woken_ = false;                    // the `posted` hook is due
    bool stopping_ = false;
    std::thread thread_;

    std::atomic<std::thread::id> threadId_{std::thread::id()};
    std::atomic<Smp::Services::EventId> currentEventId_{-1};

    // Held while observers are called, so that RemoveObserver waits for calls in flight.
    std::recursive_mutex observerMutex_;
    std::vector<tarnkit::smpext::ISchedulerObserver*> observers_;
};

}  // namespace kern
}  // namespace corvanite
