#pragma once
#include "Smp/IEntryPoint.h"
#include "Smp/Services/EventId.h"

namespace tarnkit {
namespace smpext {

// One scheduled event, as the scheduler reports it to its observers.
class ISchedule {
  public:
    virtual ~ISchedule() = default;
    virtual Smp::Services::EventId GetId() const = 0;
    virtual const Smp::IEntryPoint* GetEntryPoint() const = 0;
    virtual Smp::Duration GetTime() const = 0;
    virtual Smp::Services::EventId GetStartOnEventId() const = 0;  // negative: none
    virtual Smp::Services::EventId GetStopEventId() const = 0;     // negative: none
    virtual Smp::Duration GetPeriod() const = 0;
    virtual Smp::Int64 GetRepeat() const = 0;
    virtual Smp::Int64 GetActivationCounter() const = 0;
};

}  // namespace smpext
}  // namespace tarnkit
