/*
 * Declares the time service's interface: readers for simulation, epoch, mission and zulu times,
 * and setters for epoch and mission start.
 */
#pragma once
#include "Smp/IComponent.h"

namespace Smp {
namespace Services {

class ITimeKeeper : public virtual IComponent {
  public:
    virtual Duration GetSimulationTime() const = 0;
    virtual DateTime GetEpochTime() const = 0;
    virtual DateTime GetMissionStartTime() const = 0;
    virtual Duration GetMissionTime() const = 0;
    virtual DateTime GetZuluTime() const = 0;
    // The kernel's time keeper raises InvalidEventTime for an epoch its times cannot follow from.
    virtual void SetEpochTime(DateTime epochTime) = 0;
    virtual void SetMissionStartTime(DateTime missionStart) = 0;
};

}  // namespace Services
}  // namespace Smp
