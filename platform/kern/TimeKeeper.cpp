/*
 * Keeps simulation time as a frozen value plus, while running, the steady clock's time elapsed
 * since start, all under one mutex. Epoch and mission times derive from it with saturating
 * arithmetic, while their setters store an offset checked against the current simulation time.
 * start and freeze switch the running state; freeze folds the elapsed time into the frozen value,
 * so a later start continues from it.
 */
#include "TimeKeeper.h"

#include <string>

#include "Smp/Services/InvalidEventTime.h"
#include "TimeArithmetic.h"

namespace corvanite {
namespace kern {

namespace {

// Refuses a time whose derived time (`derived`, in the range of `range`) would leave that range
// at the simulation time `now`.
[[noreturn]] void refuse(const char* what, Smp::DateTime time, Smp::Duration now,
                         const char* derived, const char* range) {
    throw Smp::Services::InvalidEventTime(now, time,
                                          std::string("cannot set the ") + what + " to " +
                                              std::to_string(time) + " ns at simulation time " +
                                              std::to_string(now) + " ns: the " + derived +
                                              " leaves the range of a " + range);
}

}  // namespace

TimeKeeper::TimeKeeper(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Service(name, description, parent) {}

Smp::Duration TimeKeeper::simulationTimeLocked() const {
    if (!running_) {
        // Stopped: time stands at the value taken at the last freeze.
        return frozenTime_;
    }
    return frozenTime_ +
           std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - startedAt_).count();
}

Smp::Duration TimeKeeper::GetSimulationTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return simulationTimeLocked();
}

Smp::DateTime TimeKeeper::GetEpochTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With an epoch start of 1000 and a simulation time of 50, the epoch time is 1050.
    return TimeArithmetic::addHeld(epochStart_, simulationTimeLocked());
}

Smp::DateTime TimeKeeper::GetMissionStartTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return missionStart_;
}

Smp::Duration TimeKeeper::GetMissionTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With a simulation time of 500 and a mission start of 200, the mission time is 300.
    return TimeArithmetic::subtractHeld(simulationTimeLocked(), missionStart_);
}

Smp::DateTime TimeKeeper::GetZuluTime() const {
    // Taken from the system clock, so freeze does not stop it.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void TimeKeeper::SetEpochTime(Smp::DateTime epochTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Smp::Duration now = simulationTimeLocked();
    Smp::DateTime start = 0;
    // Stores the start, not the time: set to 1000 at simulation time 50, the start becomes 950, so
    // GetEpochTime returns 1000 now and advances with simulation time.
    if (!TimeArithmetic::subtract(epochTime, now, start)) {
        refuse("epoch time", epochTime, now, "epoch start", "DateTime");
    }
    epochStart_ = start;
}

void TimeKeeper::SetMissionStartTime(Smp::DateTime start) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Smp::Duration now = simulationTimeLocked();
    Smp::Duration missionTime = 0;
    // The mission time is computed only to check that it fits; just the start is kept.
    if (!TimeArithmetic::subtract(now, start, missionTime)) {
        refuse("mission start time", start, now, "mission time", "Duration");
    }
    missionStart_ = start;
}

void TimeKeeper::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A start while running keeps startedAt_, so no elapsed time is lost.
    if (!running_) {
        startedAt_ = Clock::now();
        running_ = true;
    }
}

void TimeKeeper::freeze() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second freeze keeps the value, since simulationTimeLocked then returns frozenTime_
    // unchanged.
    frozenTime_ = simulationTimeLocked();
    running_ = false;
}

}  // namespace kern
}  // namespace corvanite
