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
constexpr std::chrono::hours longestWait{1};

// How long the thread keeps looking for more outside work after the `posted` hook ran, before
// it waits: outside work tends to come in runs (a client's next request follows its reply),
// and a thread still awake takes it without the wake-up of a waiting one.
constexpr std::chrono::microseconds watchAfterPosted{50};

[[noreturn]] void throwUnknownEvent(EventId id) {
    throw std::invalid_argument("the scheduler holds no event " + std::to_string(id));
}

}  // namespace

Scheduler::Scheduler(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                     const TimeKeeper& clock, Smp::Services::ILogger& logger, Hooks hooks)
    : Service(name, description, parent), clock(clock), logger(logger), hooks(std::move(hooks)) {}

Scheduler::~Scheduler() {
    shutdown();
}

EventId Scheduler::AddImmediateEvent(const Smp::IEntryPoint* entryPoint) {
    return add(entryPoint, clock.GetSimulationTime(), 0, 0, 0, true);
}

EventId Scheduler::AddSimulationTimeEvent(const Smp::IEntryPoint* entryPoint,
                                          Smp::Duration simulationTime, Smp::Duration cycleTime,
                                          Smp::Int64 repeat) {
    if (cycleTime < 0 || repeat < -1) {
        throw std::invalid_argument("cannot schedule with cycle time " + std::to_string(cycleTime) +
                                    " and repeat " + std::to_string(repeat));
    }
    // The time is a delay from now.
    const Smp::Duration now = clock.GetSimulationTime();
    Smp::Duration time = 0;
    if (!TimeArithmetic::add(now, simulationTime, time)) {
        throw Smp::Services::InvalidEventTime(now, simulationTime);
    }
    return add(entryPoint, time, simulationTime, cycleTime, repeat, false);
}

EventId Scheduler::add(const Smp::IEntryPoint* entryPoint, Smp::Duration time, Smp::Duration offset,
                       Smp::Duration period, Smp::Int64 repeat, bool immediate) {
    if (entryPoint == nullptr) {
        throw std::invalid_argument("cannot schedule a null entry point");
    }
    Lock lock(mutex);
    const EventId id = nextId++;
    Entry entry{std::make_unique<Schedule>(id, entryPoint, time, period, repeat),
                offset,
                immediate,
                nextOrder++,
                std::this_thread::get_id(),
                false};
    const Schedule* record = entry.record.get();
    entries.emplace(id, std::move(entry));
    lock.unlock();
    notifyScheduled(record);
    release(id);
    return id;
}

void Scheduler::RemoveEvent(EventId event) {
    Lock lock(mutex);
    auto entry = find(event);
    if (entry->second.holder != std::thread::id()) {
        entry->second.cancelRequested = true;  // the holder cancels it when done
        return;
    }
    cancel(lock, entry);
}

EventId Scheduler::GetCurrentEventId() const {
    return currentEventId.load();
}

Smp::Duration Scheduler::GetNextScheduledEventTime() const {
    std::lock_guard<std::mutex> lock(mutex);
    Smp::Duration next = -1;
    for (const auto& [id, entry] : entries) {
        if (!entry.immediate && !entry.record->sortFlag &&
            (next < 0 || entry.record->time < next)) {
            next = entry.record->time;
        }
    }
    return next;
}

void Scheduler::start() {
    std::lock_guard<std::mutex> lock(mutex);
    holdRequested = false;
    running = true;
    if (!thread.joinable()) {
        thread = std::thread(&Scheduler::loop, this);
        threadId = thread.get_id();
    }
    changed.notify_all();
}

void Scheduler::hold() {
    Lock lock(mutex);
    if (!running && !finishingHold) {
        return;
    }
    if (running && !holdRequested) {
        holdRequested = true;
        holdLimit = nextId - 1;
        changed.notify_all();
    }
    if (!onItsThread()) {
        const std::uint64_t before = holdsDone;
        changed.wait(lock, [this, before] { return holdsDone != before || stopping; });
    }
}

void Scheduler::wake() {
    std::lock_guard<std::mutex> lock(mutex);
    woken = true;
    changed.notify_all();
}

bool Scheduler::onItsThread() const {
    return std::this_thread::get_id() == threadId.load();
}

void Scheduler::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        changed.notify_all();
    }
    if (!thread.joinable()) {
        return;
    }
    if (std::this_thread::get_id() == thread.get_id()) {
        thread.detach();  // destroyed from one of its own events: it ends on its own
    } else {
        thread.join();
    }
}

void Scheduler::loop() {
    Lock lock(mutex);
    Clock::time_point watchUntil;  // looking for more outside work until then
    while (!stopping) {
        if (!running) {
            changed.wait(lock);
            continue;
        }
        if (woken) {
            // The outside work queued so far; then an event or a hold that is due comes before
            // the next round of it, so that clients cannot keep the simulation waiting.
            woken = false;
            lock.unlock();
            hooks.posted();
            lock.lock();
            watchUntil = Clock::now() + watchAfterPosted;
            if (stopping) {
                break;
            }
        }
        bool wait = false;
        Smp::Duration delay = -1;
        auto next = nextImmediate(wait);
        if (next == entries.end() && !wait && holdRequested) {
            stopForHold(lock);
            continue;
        }
        if (next == entries.end() && !wait) {
            next = nextTimed(wait, delay);
        }
        if (next == entries.end()) {
            if (Clock::now() < watchUntil) {
                watch(lock);
                continue;
            }
            if (delay > 0) {
                changed.wait_for(lock, std::min<std::chrono::nanoseconds>(
                                           std::chrono::nanoseconds(delay), longestWait));
            } else {
                changed.wait(lock);
            }
            continue;
        }
        const EventId id = next->first;
        next->second.holder = std::this_thread::get_id();
        const Smp::IEntryPoint* entryPoint = next->second.record->entryPoint;
        currentEventId = id;
        lock.unlock();
        execute(entryPoint);
        currentEventId = -1;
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
    const EventId limit = holdRequested ? holdLimit : std::numeric_limits<EventId>::max();
    for (auto entry = entries.begin(); entry != entries.end() && entry->first <= limit; ++entry) {
        if (entry->second.immediate && !entry->second.record->sortFlag) {
            // An immediate event still being announced is waited for, to keep the order.
            wait = entry->second.holder != std::thread::id();
            return wait ? entries.end() : entry;
        }
    }
    return entries.end();
}

Scheduler::Entries::iterator Scheduler::nextTimed(bool& wait, Smp::Duration& delay) {
    auto earliest = entries.end();
    auto key = [](const Entry& entry) {
        return std::make_tuple(entry.record->time, ~entry.record->sortKey, entry.order);
    };
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!entry->second.immediate && !entry->second.record->sortFlag &&
            (earliest == entries.end() || key(entry->second) < key(earliest->second))) {
            earliest = entry;
        }
    }
    if (earliest == entries.end()) {
        return earliest;
    }
    const Smp::Duration time = earliest->second.record->time;
    const Smp::Duration now = clock.GetSimulationTime();
    const bool held = earliest->second.holder != std::thread::id();
    wait = held || time > now;
    // Simulation time never goes below 0, so the remaining time is in range.
    delay = held || time <= now ? -1 : time - now;
    return wait ? entries.end() : earliest;
}

void Scheduler::stopForHold(Lock& lock) {
    running = false;
    holdRequested = false;
    finishingHold = true;
    woken = false;  // what was posted is the `stopped` hook's now
    lock.unlock();
    try {
        hooks.stopped();
    } catch (const std::exception& e) {
        logFailure("Holding", e.what());
    }
    lock.lock();
    finishingHold = false;
    ++holdsDone;
    changed.notify_all();
}

void Scheduler::execute(const Smp::IEntryPoint* entryPoint) {
    executeLogged(entryPoint, &logger);
    try {
        hooks.afterEvent();
    } catch (const std::exception& e) {
        logFailure("Pushing output fields", e.what());
    }
}

void Scheduler::finish(EventId id) {
    Lock lock(mutex);
    auto entry = find(id);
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
        !TimeArithmetic::nextCycle(record.time, record.period, clock.GetSimulationTime(), next);
    lock.unlock();
    notifyCompleted(id);
    lock.lock();
    ++record.activationCounter;
    if (last) {
        auto node = entries.extract(entry);
        lock.unlock();
        return;  // the record goes with the node
    }
    record.time = next;
    if (record.repeat > 0) {
        --record.repeat;
    }
    entry->second.order = nextOrder++;
    lock.unlock();
    notifyScheduled(&record);
    release(id);
}

void Scheduler::release(EventId id) {
    Lock lock(mutex);
    auto entry = find(id);
    entry->second.holder = std::thread::id();
    if (entry->second.cancelRequested) {
        cancel(lock, entry);
        return;
    }
    changed.notify_all();
}

void Scheduler::cancel(Lock& lock, Entries::iterator entry) {
    const EventId id = entry->first;
    auto node = entries.extract(entry);
    changed.notify_all();
    lock.unlock();
    notifyCanceled(id);
}

Scheduler::Entries::iterator Scheduler::find(EventId id) {
    auto entry = entries.find(id);
    if (entry == entries.end()) {
        throwUnknownEvent(id);
    }
    return entry;
}

bool Scheduler::heldByOther(const Entry& entry) const {
    return entry.holder != std::thread::id() && entry.holder != std::this_thread::get_id();
}

void Scheduler::change(EventId id, const std::function<void(Entry&)>& update) {
    Lock lock(mutex);
    auto entry = find(id);
    const bool mine = entry->second.holder == std::this_thread::get_id();
    if (!mine) {
        changed.wait(lock, [&] {
            entry = entries.find(id);
            return entry == entries.end() || !heldByOther(entry->second);
        });
        if (entry == entries.end()) {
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
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [id, entry] : entries) {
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
                if (entry.record->sortFlag && entry.record->startOnEventId == event) {
                    entry.record->time =
                        TimeArithmetic::addHeld(clock.GetSimulationTime(), entry.offset);
                    entry.record->sortFlag = false;
                    entry.order = nextOrder++;
                }
            });
        } catch (const std::invalid_argument&) {
            // completed or removed meanwhile
        }
    }
}

void Scheduler::addObserver(tarnkit::smpext::ISchedulerObserver* observer) {
    std::lock_guard<std::recursive_mutex> lock(observerMutex);
    if (observer != nullptr &&
        std::find(observers.begin(), observers.end(), observer) == observers.end()) {
        observers.push_back(observer);
    }
}

void Scheduler::removeObserver(tarnkit::smpext::ISchedulerObserver* observer) {
    std::lock_guard<std::recursive_mutex> lock(observerMutex);
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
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
    std::lock_guard<std::recursive_mutex> lock(observerMutex);
    for (std::size_t i = 0; i < observers.size(); ++i) {
        try {
            call(observers[i]);
        } catch (const std::exception& e) {
            logFailure("A scheduler observer", e.what());
        }
    }
}

void Scheduler::logFailure(const char* action, const char* what) {
    const std::string message = std::string(action) + " failed: " + what;
    logger.Log(this, message.c_str(), Smp::Services::ILogger::LMK_Error);
}

}  // namespace kern
}  // namespace corvanite
