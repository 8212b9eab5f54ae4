#pragma once
#include "Smp/PrimitiveTypes.h"

namespace corvanite {
namespace kern {

// Sums and differences of times that never overflow.
struct TimeArithmetic {
    // a + b; false when the sum leaves the range of Duration.
    static bool add(Smp::Duration a, Smp::Duration b, Smp::Duration& sum);
    // a + b, held at the nearest end of the range.
    static Smp::Duration addHeld(Smp::Duration a, Smp::Duration b);
    // a - b; false when the difference leaves the range of Duration.
    static bool subtract(Smp::Duration a, Smp::Duration b, Smp::Duration& difference);
    // a - b, held at the nearest end of the range.
    static Smp::Duration subtractHeld(Smp::Duration a, Smp::Duration b);
    // The next time of a cycle of `period` (> 0) that was due at `time`: time + period, or, when
    // that is before `now`, the first time of the cycle at or after `now` (the missed cycles are
    // skipped). False when it leaves the range.
    static bool nextCycle(Smp::Duration time, Smp::Duration period, Smp::Duration now,
                          Smp::Duration& next);
};

}  // namespace kern
}  // namespace corvanite
