/*
 * Holds one scheduled event's record: its id, entry point, next time, period and remaining
 * repeats, plus its start and stop event ids and activation count. The scheduler updates these
 * fields directly, and the getters only read them.
 */
#include "corvanite/kern/Schedule.h"

namespace corvanite {
namespace kern {

Schedule::Schedule(Smp::Services::EventId id, const Smp::IEntryPoint* entryPoint,
                   Smp::Duration time, Smp::Duration period, Smp::Int64 repeat)
    : id(id), entryPoint(entryPoint), time(time), period(period), repeat(repeat) {}

Schedule::~Schedule() = default;

const Smp::IEntryPoint* Schedule::GetEntryPoint() const {
    return entryPoint;
}

Smp::Services::EventId Schedule::GetStartOnEventId() const {
    return startOnEventId;
}

Smp::Services::EventId Schedule::GetStopEventId() const {
    return stopEventId;
}

Smp::Duration Schedule::GetPeriod() const {
    return period;
}

Smp::Int64 Schedule::GetRepeat() const {
    return repeat;
}

Smp::Int64 Schedule::GetActivationCounter() const {
    return activationCounter;
}

}  // namespace kern
}  // namespace corvanite
