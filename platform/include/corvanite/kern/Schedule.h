#pragma once
#include <cstdint>

#include "tarnkit/smpext/ISchedule.h"

namespace corvanite {
namespace kern {

// The kernel's record of one scheduled event.
class Schedule : public virtual tarnkit::smpext::ISchedule {
  public:
    Schedule(Smp::Services::EventId id, const Smp::IEntryPoint* entryPoint, Smp::Duration time,
             Smp::Duration period, Smp::Int64 repeat);
    ~Schedule() override;

    Smp::Services::EventId GetId() const override { return id; }
    Smp::Duration GetTime() const override { return time; }
    const Smp::IEntryPoint* GetEntryPoint() const override;
    Smp::Services::EventId GetStartOnEventId() const override;
    Smp::Services::EventId GetStopEventId() const override;
    Smp::Duration GetPeriod() const override;
    Smp::Int64 GetRepeat() const override;
    Smp::Int64 GetActivationCounter() const override;

    Smp::Services::EventId id;
    const Smp::IEntryPoint* entryPoint;
    Smp::Duration time;  // simulation time of the next execution
    Smp::Duration period;
    Smp::Int64 repeat;  // repetitions after the first execution; -1: without end
    Smp::Int64 activationCounter = 0;
    Smp::Services::EventId startOnEventId = -1;
    Smp::Services::EventId stopEventId = -1;
    bool sortFlag = false;      // true while the record waits for its start event
    std::uint64_t sortKey = 0;  // priority among records of the same time, larger first
};

}  // namespace kern
}  // namespace corvanite
