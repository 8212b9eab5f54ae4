#pragma once
#include <stdexcept>
#include <string>

#include "Smp/PrimitiveTypes.h"

namespace Smp {
namespace Services {

// Raised by the scheduler for an event time it cannot hold: the current simulation time plus
// the delay asked for leaves the range of Duration. The time keeper raises it too, for an epoch
// or mission start time that its times cannot follow from the current simulation time; the
// delay is then the time asked for. An std::invalid_argument, like the scheduler's other
// refusals.
class InvalidEventTime : public std::invalid_argument {
  public:
    InvalidEventTime(Duration currentTime, Duration delay);
    // With the raiser's own message.
    InvalidEventTime(Duration currentTime, Duration delay, const std::string& message);
    ~InvalidEventTime() override;

    Duration GetCurrentTime() const noexcept { return currentTime_; }
    Duration GetDelay() const noexcept { return delay_; }

  private:
    Duration currentTime_;
    Duration delay_;
};

}  // namespace Services
}  // namespace Smp
