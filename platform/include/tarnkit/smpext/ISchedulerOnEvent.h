#pragma once
#include "Smp/Services/EventId.h"

namespace tarnkit {
namespace smpext {

// Starts or stops a scheduled event when another event is emitted.
class ISchedulerOnEvent {
  public:
    virtual ~ISchedulerOnEvent() = default;
    virtual void SetStartOnEvent(Smp::Services::EventId scheduled,
                                 Smp::Services::EventId event) = 0;
    virtual void SetStopOnEvent(Smp::Services::EventId scheduled, Smp::Services::EventId event) = 0;
};

}  // namespace smpext
}  // namespace tarnkit
