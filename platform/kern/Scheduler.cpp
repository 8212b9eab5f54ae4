/*
 * Runs scheduled events on a thread of its own while other threads add, change and remove them.
 * Each event is an Entry in entries_, keyed by id and owning its Schedule record. A thread that is
 * announcing, running or changing an entry marks itself as that entry's holder, and other threads
 * wait for it or leave the work to it. The loop alternates between outside work (the posted hook),
 * immediate events, timed events in time order, and holds. Observers are told of each scheduling,
 * completion and cancellation outside mutex_. start, hold, wake and shutdown drive the loop
 * through the changed_ condition variable.
 */
#include "Scheduler.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "EntryPointRunner.h"
#include "Smp/Services/InvalidEventTime.h"
#include "TimeArithmetic.h"

namespace corvanite {
namespace kern {

namespace {

using EventId = Smp::Services::EventId;

// The longest single wait for a timed event: a far-future event is waited for in steps, as the
// steady clock cannot add any duration to its present.
constexpr std::chrono::hours _longestWait{1};

// How long the thread keeps looking for more outside work after the `posted` hook ran, before
// it waits: outside work tends to come in runs (a client's next request follows its reply),
// and a thread still awake takes it without the wake-up of a waiting one. A loopback client's
// round trip takes about 50 us: the watch covers it with room, so that it does not depend on
// a few microseconds more or less.
constexpr std::chrono::microseconds _watchAfterPosted{100};

[[noreturn]] void throwUnknownEvent(EventId id) {
    throw std::invalid_argument("the scheduler holds no event " + std::to_string(id));
}

}  // namespace

Scheduler::Scheduler(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                     const TimeKeeper& clock, Smp::Services::ILogger& logger, Hooks hooks)
    : Service(name, description, parent),
      clock_(clock),
      logger_(logger),
      hooks_(std::move(hooks)) {}

Scheduler::~Scheduler() {
    shutdown();
}

EventId Scheduler::AddImmediateEvent(const Smp::IEntryPoint* entryPoint) {
    // An immediate event is stamped with the current time, has no offset or period, and runs once.
    return add(entryPoint, clock_.GetSimulationTime(), 0, 0, 0, true);
}

EventId Scheduler::AddSimulationTimeEvent(const Smp::IEntryPoint* entryPoint,
                                          Smp::Duration simulationTime, Smp::Duration cycleTime,
                                          Smp::Int64 repeat) {
    // A repeat of -1 is accepted along with 0 and above. finish never counts -1 down, so such an
    // event keeps cycling.
    if (cycleTime < 0 || repeat < -1) {
        throw std::invalid_argument("cannot schedule with cycle time " + std::to_string(cycleTime) +
                                    " and repeat " + std::to_string(repeat));
    }
    // The time is a delay from now.
    const Smp::Duration now = clock_.GetSimulationTime();
    Smp::Duration time = 0;
    // Throws InvalidEventTime when now plus the delay cannot be formed.
    if (!TimeArithmetic::add(now, simulationTime, time)) {
        throw Smp::Services::InvalidEventTime(now, simulationTime);
    }
    // The delay is kept as the offset, which eventEmitted reuses when a start-on event releases
    // the event.
    return add(entryPoint, time, simulationTime, cycleTime, repeat, false);
}

EventId Scheduler::add(const Smp::IEntryPoint* entryPoint, Smp::Duration time, Smp::Duration offset,
                       Smp::Duration period, Smp::Int64 repeat, bool immediate) {
    if (entryPoint == nullptr) {
        throw std::invalid_argument("cannot schedule a null entry point");
    }
    Lock lock(mutex_);
    const EventId id = nextId_++;
    // The adding thread holds the entry until release, so the loop cannot run the event while
    // observers are still being told that it was scheduled.
    Entry entry{std::make_unique<Schedule>(id, entryPoint, time, period, repeat),
                offset,
                immediate,
                nextOrder_++,
                std::this_thread::get_id(),
                false};
    const Schedule* record = entry.record.get();
    entries_.emplace(id, std::move(entry));
    // Observers are called without mutex_, so they may call back into the scheduler.
    lock.unlock();
    notifyScheduled(record);
    // release clears the holder and applies any RemoveEvent that arrived during the notification.
    release(id);
    return id;
}

void Scheduler::RemoveEvent(EventId event) {
    Lock lock(mutex_);
    auto entry = find(event);
    // While any thread holds the entry, removal is only recorded, and finish or release cancels
    // the entry later. An unknown id throws std::invalid_argument from find.
    if (entry->second.holder != std::thread::id()) {
        entry->second.cancelRequested = true;  // the holder cancels it when done
        return;
    }
    cancel(lock, entry);
}

EventId Scheduler::GetCurrentEventId() const {
    return currentEventId_.load();
}

Smp::Duration Scheduler::GetNextScheduledEventTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Smp::Duration next = -1;
    for (const auto& [id, entry] : entries_) {
        // Immediate events and events still waiting for their start-on event are skipped. The
        // result -1 means no timed event is pending.
        if (!entry.immediate && !entry.record->sortFlag &&
            (next < 0 || entry.record->time < next)) {
            next = entry.record->time;
        }
    }
    return next;
}

void Scheduler::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Starting clears any pending hold request. The thread is created only once and is reused
    // after each hold.
    holdRequested_ = false;
    running_ = true;
    if (!thread_.joinable()) {
        thread_ = std::thread(&Scheduler::loop, this);
        threadId_ = thread_.get_id();
    }
    changed_.notify_all();
}

void Scheduler::hold() {
    Lock lock(mutex_);
    // Returns at once when the scheduler is neither running nor finishing a hold.
    if (!running_ && !finishingHold_) {
        return;
    }
    if (running_ && !holdRequested_) {
        holdRequested_ = true;
        // Immediate events added up to this id still run before the loop stops. Events added later
        // wait for the next start.
        holdLimit_ = nextId_ - 1;
        changed_.notify_all();
    }
    // On the scheduler's own thread, waiting here would block the very thread that must run
    // stopForHold. Other threads wait until holdsDone_ changes or shutdown begins.
    if (!onItsThread()) {
        const std::uint64_t before = holdsDone_;
        changed_.wait(lock, [this, before] { return holdsDone_ != before || stopping_; });
    }
}

void Scheduler::wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    changed_.notify_all();
}

bool Scheduler::onItsThread() const {
    return std::this_thread::get_id() == threadId_.load();
}

void Scheduler::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (!thread_.joinable()) {
        return;
    }
    if (std::this_thread::get_id() == thread_.get_id()) {
        thread_.detach();  // destroyed from one of its own events: it ends on its own
    } else {
        thread_.join();
    }
}

void Scheduler::loop() {
    Lock lock(mutex_);
    Clock::time_point watchUntil;  // looking for more outside work until then
    while (!stopping_) {
        // Posted outside work is not run while the scheduler is not running.
        if (!running_) {
            changed_.wait(lock);
            continue;
        }
        if (woken_) {
            // The outside work queued so far; then an event or a hold that is due comes before
            // the next round of it, so that clients cannot keep the simulation waiting.
            woken_ = false;
            lock.unlock();
            hooks_.posted();
            lock.lock();
            watchUntil = Clock::now() + _watchAfterPosted;
            // shutdown may have begun while the hook ran without the lock.
            if (stopping_) {
                break;
            }
        }
        bool wait = false;
        Smp::Duration delay = -1;
        auto next = nextImmediate(wait);
        // A hold takes effect only when no immediate event within the hold limit is due or still
        // being announced. Timed events do not delay it.
        if (next == entries_.end() && !wait && holdRequested_) {
            stopForHold(lock);
            continue;
        }
        if (next == entries_.end() && !wait) {
            next = nextTimed(wait, delay);
        }
        if (next == entries_.end()) {
            // Within the watch window the thread yields instead of sleeping, so a new wake is
            // noticed at once.
            if (Clock::now() < watchUntil) {
                watch(lock);
                continue;
            }
            // The remaining time is taken as nanoseconds and capped. For example, an event 3 hours
            // ahead is waited for in three 1-hour steps, with a recheck after each. A held entry,
            // or no entry at all, waits for a notify.
            if (delay > 0) {
                changed_.wait_for(lock, std::min<std::chrono::nanoseconds>(
                                            std::chrono::nanoseconds(delay), _longestWait));
            } else {
                changed_.wait(lock);
            }
            continue;
        }
        const EventId id = next->first;
        // The loop thread holds the entry while it runs, so RemoveEvent and change defer to it.
        next->second.holder = std::this_thread::get_id();
        const Smp::IEntryPoint* entryPoint = next->second.record->entryPoint;
        currentEventId_ = id;
        lock.unlock();
        execute(entryPoint);
        // Reset before finish, so GetCurrentEventId reports -1 between events.
        currentEventId_ = -1;
        finish(id);
        lock.lock();
    }
}

// Lets other threads in, as a wait would, without sleeping.
void Scheduler::watch(Lock& lock) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
}

Scheduler::Entries::iterator Scheduler::nextImmediate(bool& wait) {
    // Without a hold request, every id is within the limit.
    const EventId limit = holdRequested_ ? holdLimit_ : std::numeric_limits<EventId>::max();
    for (auto entry = entries_.begin(); entry != entries_.end() && entry->first <= limit; ++entry) {
        if (entry->second.immediate && !entry->second.record->sortFlag) {
            // An immediate event still being announced is waited for, to keep the order.
            wait = entry->second.holder != std::thread::id();
            return wait ? entries_.end() : entry;
        }
    }
    return entries_.end();
}

Scheduler::Entries::iterator Scheduler::nextTimed(bool& wait, Smp::Duration& delay) {
    auto earliest = entries_.end();
    auto key = [](const Entry& entry) {
        // Orders by earliest time first. Among equal times, the larger sortKey comes first,
        // because the complement reverses its order (2 gives -3, 1 gives -2). Remaining ties go to
        // the earlier scheduling order.
        return std::make_tuple(entry.record->time, ~entry.record->sortKey, entry.order);
    };
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (!entry->second.immediate && !entry->second.record->sortFlag &&
            (earliest == entries_.end() || key(entry->second) < key(earliest->second))) {
            earliest = entry;
        }
    }
    if (earliest == entries_.end()) {
        return earliest;
    }
    const Smp::Duration time = earliest->second.record->time;
    const Smp::Duration now = clock_.GetSimulationTime();
    // A held earliest event makes the loop wait instead of running a later one, so events keep
    // their time order.
    const bool held = earliest->second.holder != std::thread::id();
    wait = held || time > now;
    // Simulation time never goes below 0, so the remaining time is in range.
    delay = held || time <= now ? -1 : time - now;
    return wait ? entries_.end() : earliest;
}

void Scheduler::stopForHold(Lock& lock) {
    // The flags are cleared before the hook, so a start called from within the stopped hook is not
    // undone. finishingHold_ lets a hold() called meanwhile still wait for this hold to finish.
    running_ = false;
    holdRequested_ = false;
    finishingHold_ = true;
    woken_ = false;  // what was posted is the `stopped` hook's now
    lock.unlock();
    try {
        hooks_.stopped();
    } catch (const std::exception& e) {
        logFailure("Holding", e.what());
    }
    lock.lock();
    finishingHold_ = false;
    // Counting completed holds lets each waiting hold() see that a hold ended after it asked for
    // one.
    ++holdsDone_;
    changed_.notify_all();
}

void Scheduler::execute(const Smp::IEntryPoint* entryPoint) {
    executeLogged(entryPoint, &logger_);
    try {
        // Only a std::exception from pushing outputs is logged; the loop then goes on to the next
        // event.
        hooks_.afterEvent();
    } catch (const std::exception& e) {
        logFailure("Pushing output fields", e.what());
    }
}

void Scheduler::finish(EventId id) {
    Lock lock(mutex_);
    auto entry = find(id);
    // A removal requested while the event ran is applied now, instead of rescheduling the event.
    if (entry->second.cancelRequested) {
        cancel(lock, entry);
        return;
    }
    Schedule& record = *entry->second.record;
    // A cyclic event with no cycle time runs once: it would otherwise never let time pass. One
    // that fell behind skips the cycles it missed, so that it never comes before other events
    // due meanwhile; one whose next time leaves the range of time ends.
    Smp::Duration next = 0;
    const bool last =
        entry->second.immediate || record.repeat == 0 || record.period == 0 ||
        !TimeArithmetic::nextCycle(record.time, record.period, clock_.GetSimulationTime(), next);
    lock.unlock();
    notifyCompleted(id);
    lock.lock();
    // The counter is raised only after the completion observers have run.
    ++record.activationCounter;
    if (last) {
        auto node = entries_.extract(entry);
        lock.unlock();
        return;  // the record goes with the node
    }
    record.time = next;
    // A repeat of 2 gives three runs: 2 becomes 1, 1 becomes 0, and the run at 0 is the last.
    if (record.repeat > 0) {
        --record.repeat;
    }
    // A fresh order puts the rescheduled event after events already waiting with the same time and
    // key.
    entry->second.order = nextOrder_++;
    lock.unlock();
    notifyScheduled(&record);
    release(id);
}

void Scheduler::release(EventId id) {
    Lock lock(mutex_);
    auto entry = find(id);
    // Clearing the holder is what lets the loop, change and RemoveEvent proceed with this entry.
    entry->second.holder = std::thread::id();
    if (entry->second.cancelRequested) {
        cancel(lock, entry);
        return;
    }
    changed_.notify_all();
}

void Scheduler::cancel(Lock& lock, Entries::iterator entry) {
    const EventId id = entry->first;
    // The extracted node keeps the record alive until this function returns, which is after
    // observers have been told of the cancellation.
    auto node = entries_.extract(entry);
    changed_.notify_all();
    lock.unlock();
    notifyCanceled(id);
}

Scheduler::Entries::iterator Scheduler::find(EventId id) {
    auto entry = entries_.find(id);
    if (entry == entries_.end()) {
        throwUnknownEvent(id);
    }
    return entry;
}

bool Scheduler::heldByOther(const Entry& entry) const {
    return entry.holder != std::thread::id() && entry.holder != std::this_thread::get_id();
}

// Waits until no other thread holds the entry, then holds it while observers see it completed, the
// update runs, and observers see it scheduled again. A thread that already holds the entry, such
// as the loop running that same event, goes ahead without waiting and without releasing it.
void Scheduler::change(EventId id, const std::function<void(Entry&)>& update) {
    Lock lock(mutex_);
    auto entry = find(id);
    const bool mine = entry->second.holder == std::this_thread::get_id();
    if (!mine) {
        changed_.wait(lock, [&] {
            // Looked up again on every wake, because the entry may have been removed meanwhile.
            entry = entries_.find(id);
            return entry == entries_.end() || !heldByOther(entry->second);
        });
        if (entry == entries_.end()) {
            throwUnknownEvent(id);
        }
        entry->second.holder = std::this_thread::get_id();
    }
    lock.unlock();
    notifyCompleted(id);
    lock.lock();
    update(entry->second);
    const Schedule* record = entry->second.record.get();
    lock.unlock();
    notifyScheduled(record);
    if (!mine) {
        release(id);
    }
}

void Scheduler::setStartOnEvent(EventId scheduled, EventId event) {
    change(scheduled, [event](Entry& entry) {
        entry.record->startOnEventId = event;
        // A non-negative event id parks the event until that event is emitted. A negative id
        // unparks it at its current time.
        entry.record->sortFlag = event >= 0;
    });
}

void Scheduler::setStopOnEvent(EventId scheduled, EventId event) {
    change(scheduled, [event](Entry& entry) { entry.record->stopEventId = event; });
}

void Scheduler::eventEmitted(EventId event) {
    std::vector<EventId> stopped;
    std::vector<EventId> started;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, entry] : entries_) {
            // Stopping takes precedence: an entry that both stops and starts on this event is only
            // removed.
            if (entry.record->stopEventId == event) {
                stopped.push_back(id);
            } else if (entry.record->sortFlag && entry.record->startOnEventId == event) {
                started.push_back(id);
            }
        }
    }
    for (EventId id : stopped) {
        try {
            RemoveEvent(id);
        } catch (const std::invalid_argument&) {
            // already gone
        }
    }
    for (EventId id : started) {
        try {
            change(id, [this, event](Entry& entry) {
                // Checked again inside change, because the start-on setting may have changed after
                // the scan.
                if (entry.record->sortFlag && entry.record->startOnEventId == event) {
                    // The event runs its offset after now. For example, an event added with a
                    // delay of 50 and released at time 1000 runs at 1050.
                    entry.record->time =
                        TimeArithmetic::addHeld(clock_.GetSimulationTime(), entry.offset);
                    entry.record->sortFlag = false;
                    entry.order = nextOrder_++;
                }
            });
        } catch (const std::invalid_argument&) {
            // completed or removed meanwhile
        }
    }
}

void Scheduler::addObserver(tarnkit::smpext::ISchedulerObserver* observer) {
    std::lock_guard<std::recursive_mutex> lock(observerMutex_);
    // Null observers and duplicates are ignored.
    if (observer != nullptr &&
        std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void Scheduler::removeObserver(tarnkit::smpext::ISchedulerObserver* observer) {
    std::lock_guard<std::recursive_mutex> lock(observerMutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Scheduler::notifyScheduled(const Schedule* record) {
    notifyAll([record](tarnkit::smpext::ISchedulerObserver* o) { o->notifyScheduled(record); });
}

void Scheduler::notifyCompleted(EventId id) {
    notifyAll([id](tarnkit::smpext::ISchedulerObserver* o) { o->notifyCompleted(id); });
}

void Scheduler::notifyCanceled(EventId id) {
    notifyAll([id](tarnkit::smpext::ISchedulerObserver* o) { o->notifyCanceled(id); });
}

void Scheduler::notifyAll(const std::function<void(tarnkit::smpext::ISchedulerObserver*)>& call) {
    std::lock_guard<std::recursive_mutex> lock(observerMutex_);
    // Indexing instead of iterators keeps the loop valid when an observer adds another during a
    // call, which the recursive lock permits.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        try {
            call(observers_[i]);
        } catch (const std::exception& e) {
            logFailure("A scheduler observer", e.what());
        }
    }
}

void Scheduler::logFailure(const char* action, const char* what) {
    const std::string message = std::string(action) + " failed: " + what;
    // Logged at error level, with the scheduler itself as the sender.
    logger_.Log(this, message.c_str(), Smp::Services::ILogger::LMK_Error);
}

}  // namespace kern
}  // namespace corvanite
