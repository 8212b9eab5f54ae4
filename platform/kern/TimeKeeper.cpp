#include "TimeKeeper.h"

namespace corvanite {
namespace kern {

TimeKeeper::TimeKeeper(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Service(name, description, parent) {}

Smp::Duration TimeKeeper::simulationTimeLocked() const {
    if (!running) {
        return frozenTime;
    }
    return frozenTime +
           std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - startedAt).count();
}

Smp::Duration TimeKeeper::GetSimulationTime() const {
    std::lock_guard<std::mutex> lock(mutex);
    return simulationTimeLocked();
}

Smp::DateTime TimeKeeper::GetEpochTime() const {
    std::lock_guard<std::mutex> lock(mutex);
    return epochStart + simulationTimeLocked();
}

Smp::DateTime TimeKeeper::GetMissionStartTime() const {
    std::lock_guard<std::mutex> lock(mutex);
    return missionStart;
}

Smp::Duration TimeKeeper::GetMissionTime() const {
    std::lock_guard<std::mutex> lock(mutex);
    return simulationTimeLocked() - missionStart;
}

Smp::DateTime TimeKeeper::GetZuluTime() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void TimeKeeper::SetEpochTime(Smp::DateTime epochTime) {
    std::lock_guard<std::mutex> lock(mutex);
    epochStart = epochTime - simulationTimeLocked();
}

void TimeKeeper::SetMissionStartTime(Smp::DateTime start) {
    std::lock_guard<std::mutex> lock(mutex);
    missionStart = start;
}

void TimeKeeper::start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!running) {
        startedAt = Clock::now();
        running = true;
    }
}

void TimeKeeper::freeze() {
    std::lock_guard<std::mutex> lock(mutex);
    frozenTime = simulationTimeLocked();
    running = false;
}

}  // namespace kern
}  // namespace corvanite
