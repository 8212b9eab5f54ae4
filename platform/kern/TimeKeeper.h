#pragma once
#include <chrono>
#include <mutex>

#include "Smp/Services/ITimeKeeper.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace kern {

// Simulation time follows the steady clock while running and stands still otherwise.
// Epoch time is the epoch start plus the simulation time; mission time is the simulation
// time less the mission start; zulu time is the real-time clock since 1970. An epoch or mission
// start time whose times leave their range at the current simulation time is refused with
// Smp::Services::InvalidEventTime; one whose times leave it later, as simulation time passes,
// gives times held at the nearest end of the range.
class TimeKeeper : public tarnkit::Service, public virtual Smp::Services::ITimeKeeper {
  public:
    TimeKeeper(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);

    Smp::Duration GetSimulationTime() const override;
    Smp::DateTime GetEpochTime() const override;
    Smp::DateTime GetMissionStartTime() const override;
    Smp::Duration GetMissionTime() const override;
    Smp::DateTime GetZuluTime() const override;
    void SetEpochTime(Smp::DateTime epochTime) override;
    void SetMissionStartTime(Smp::DateTime missionStart) override;

    void start();
    void freeze();

  private:
    using Clock = std::chrono::steady_clock;
    Smp::Duration simulationTimeLocked() const;

    mutable std::mutex mutex_;
    bool running_ = false;
    Smp::Duration frozenTime_ = 0;  // simulation time when the clock last stopped
    Clock::time_point startedAt_;
    Smp::DateTime epochStart_ = 0;
    Smp::DateTime missionStart_ = 0;
};

}  // namespace kern
}  // namespace corvanite
