#pragma once
#include "Smp/Services/EventId.h"
#include "tarnkit/smpext/ISchedule.h"

namespace tarnkit {
namespace smpext {

// Told when an event is scheduled, completed or removed. A record stays valid and unchanged
// from its notifyScheduled until the notifyCompleted or notifyCanceled of its identifier has
// returned; a scheduler that changes a record (a cyclic event's next time) reports it
// completed first and scheduled again afterwards.
class ISchedulerObserver {
  public:
    virtual ~ISchedulerObserver() = default;
    virtual void notifyScheduled(const ISchedule* schedule) = 0;
    virtual void notifyCompleted(Smp::Services::EventId id) = 0;
    virtual void notifyCanceled(Smp::Services::EventId id) = 0;
};

}  // namespace smpext
}  // namespace tarnkit
