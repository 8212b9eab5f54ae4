#pragma once
#include "Smp/IComponent.h"
#include "Smp/IEntryPoint.h"
#include "Smp/Services/EventId.h"

namespace Smp {
namespace Services {

class IScheduler : public virtual IComponent {
  public:
    // Executed as soon as possible on the scheduler's thread while the simulator executes.
    virtual EventId AddImmediateEvent(const IEntryPoint* entryPoint) = 0;
    // First executed at the simulation time, then every cycle time, `repeat` more times
    // (-1: without end).
    virtual EventId AddSimulationTimeEvent(const IEntryPoint* entryPoint, Duration simulationTime,
                                           Duration cycleTime = 0, Int64 repeat = 0) = 0;
    // Throws std::invalid_argument for an event identifier it does not hold.
    virtual void RemoveEvent(EventId event) = 0;
    virtual EventId GetCurrentEventId() const = 0;
    virtual Duration GetNextScheduledEventTime() const = 0;
};

}  // namespace Services
}  // namespace Smp
