/*
 * Exposes the scheduler's observer and start-or-stop-on-event operations through the kit's
 * extension interfaces. Each override forwards its arguments unchanged to the Scheduler method
 * with the matching lower-case name.
 */
#pragma once
#include "Scheduler.h"
#include "tarnkit/smpext/IObservableScheduler.h"
#include "tarnkit/smpext/ISchedulerOnEvent.h"

namespace corvanite {
namespace kern {

// The scheduler with the kit's extensions: observers, and events started or stopped by
// other events.
class ExtendedScheduler : public Scheduler,
                          public virtual tarnkit::smpext::IObservableScheduler,
                          public virtual tarnkit::smpext::ISchedulerOnEvent {
  public:
    using Scheduler::Scheduler;

    void AddObserver(tarnkit::smpext::ISchedulerObserver* observer) override {
        addObserver(observer);
    }
    void RemoveObserver(tarnkit::smpext::ISchedulerObserver* observer) override {
        removeObserver(observer);
    }
    // The argument order is kept: the scheduled event comes first, then the event that triggers
    // it.
    void SetStartOnEvent(Smp::Services::EventId scheduled, Smp::Services::EventId event) override {
        setStartOnEvent(scheduled, event);
    }
    void SetStopOnEvent(Smp::Services::EventId scheduled, Smp::Services::EventId event) override {
        setStopOnEvent(scheduled, event);
    }
};

}  // namespace kern
}  // namespace corvanite
