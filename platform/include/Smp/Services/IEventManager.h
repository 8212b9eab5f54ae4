#pragma once
#include "Smp/IComponent.h"
#include "Smp/IEntryPoint.h"
#include "Smp/Services/EventId.h"

namespace Smp {
namespace Services {

class IEventManager : public virtual IComponent {
  public:
    // Standard events of the simulator's state machine.
    static constexpr EventId SMP_LeaveConnectingId = 1;
    static constexpr EventId SMP_EnterInitialisingId = 2;
    static constexpr EventId SMP_LeaveInitialisingId = 3;
    static constexpr EventId SMP_EnterStandbyId = 4;
    static constexpr EventId SMP_LeaveStandbyId = 5;
    static constexpr EventId SMP_EnterExecutingId = 6;
    static constexpr EventId SMP_LeaveExecutingId = 7;
    static constexpr EventId SMP_EnterStoringId = 8;
    static constexpr EventId SMP_LeaveStoringId = 9;
    static constexpr EventId SMP_EnterRestoringId = 10;
    static constexpr EventId SMP_LeaveRestoringId = 11;
    static constexpr EventId SMP_EnterExitingId = 12;
    static constexpr EventId SMP_EnterAbortingId = 13;

    // The identifier of a standard event name ("SMP_EnterExecuting", ...), -1 for others.
    virtual EventId QueryEventId(String8 eventName) = 0;
    virtual void Subscribe(EventId event, const IEntryPoint* entryPoint) = 0;
    virtual void Unsubscribe(EventId event, const IEntryPoint* entryPoint) = 0;
    // Runs the subscribed entry points on the calling thread.
    virtual void Emit(EventId event, Bool synchronous = true) = 0;
};

}  // namespace Services
}  // namespace Smp
