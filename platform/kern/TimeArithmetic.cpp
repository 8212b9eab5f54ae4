/*
 * Checked and saturating addition and subtraction of Duration through the compiler's overflow
 * builtins, plus moving a cyclic due time past the cycles already missed.
 */
#include "TimeArithmetic.h"

#include <cstdint>
#include <limits>

namespace corvanite {
namespace kern {

bool TimeArithmetic::add(Smp::Duration a, Smp::Duration b, Smp::Duration& sum) {
    return !__builtin_add_overflow(a, b, &sum);
}

Smp::Duration TimeArithmetic::addHeld(Smp::Duration a, Smp::Duration b) {
    Smp::Duration sum = 0;
    if (add(a, b, sum)) {
        return sum;
    }
    // a + b can only overflow toward the sign of b: a positive b saturates at the maximum,
    // otherwise at the minimum.
    return b > 0 ? std::numeric_limits<Smp::Duration>::max()
                 : std::numeric_limits<Smp::Duration>::min();
}

bool TimeArithmetic::subtract(Smp::Duration a, Smp::Duration b, Smp::Duration& difference) {
    return !__builtin_sub_overflow(a, b, &difference);
}

Smp::Duration TimeArithmetic::subtractHeld(Smp::Duration a, Smp::Duration b) {
    Smp::Duration difference = 0;
    if (subtract(a, b, difference)) {
        return difference;
    }
    // a - b overflows upward only when b is negative.
    return b < 0 ? std::numeric_limits<Smp::Duration>::max()
                 : std::numeric_limits<Smp::Duration>::min();
}

bool TimeArithmetic::nextCycle(Smp::Duration time, Smp::Duration period, Smp::Duration now,
                               Smp::Duration& next) {
    if (!add(time, period, next)) {
        return false;
    }
    if (next >= now) {
        return true;
    }
    // In unsigned arithmetic the distance is exact whatever the signs.
    const std::uint64_t behind = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(next);
    const std::uint64_t cycle = static_cast<std::uint64_t>(period);
    const auto toNextCycle = static_cast<Smp::Duration>((cycle - behind % cycle) % cycle);
    return add(now, toNextCycle, next);
}

}  // namespace kern
}  // namespace corvanite
