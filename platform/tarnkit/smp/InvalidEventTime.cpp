/*
 * Builds the exception for a scheduling time outside the Duration range, keeping the current time
 * and the delay; without a message it writes one, e.g. "cannot schedule at simulation time 10 ns
 * plus 5 ns: the time leaves the range of a Duration".
 */
#include "Smp/Services/InvalidEventTime.h"

#include <string>

namespace Smp {
namespace Services {

InvalidEventTime::InvalidEventTime(Duration currentTime, Duration delay)
    : InvalidEventTime(currentTime, delay,
                       "cannot schedule at simulation time " + std::to_string(currentTime) +
                           " ns plus " + std::to_string(delay) +
                           " ns: the time leaves the range of a Duration") {}

InvalidEventTime::InvalidEventTime(Duration currentTime, Duration delay, const std::string& message)
    : std::invalid_argument(message), currentTime_(currentTime), delay_(delay) {}

InvalidEventTime::~InvalidEventTime() = default;

}  // namespace Services
}  // namespace Smp
