#pragma once
#include <stdexcept>

#include "Smp/PrimitiveTypes.h"

namespace Smp {
namespace Services {

// Raised by the scheduler for an event time it cannot hold: the current simulation time plus
// the delay asked for leaves the range of Duration. An std::invalid_argument, like the
// scheduler's other refusals.
class InvalidEventTime : public std::invalid_argument {
  public:
    InvalidEventTime(Duration currentTime, Duration delay);
    ~InvalidEventTime() override;

    Duration GetCurrentTime() const noexcept { return currentTime; }
    Duration GetDelay() const noexcept { return delay; }

  private:
    Duration currentTime;
    Duration delay;
};

}  // namespace Services
}  // namespace Smp
