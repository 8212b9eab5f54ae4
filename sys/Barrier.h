#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace corvanite::sys {

// A reusable barrier: each phase releases the threads that wait once the threshold number
// of them has arrived. Cancelling makes every wait return false until reset. All state is
// guarded by one mutex; every change that releases or cancels waiters wakes all of them.
class Barrier {
  public:
    explicit Barrier(size_t threshold);

    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // True when the caller's phase was released, false when the barrier is cancelled or
    // reset before the caller has seen that release.
    bool wait();

    // A threshold at or below the number already waiting releases them at once.
    void setThreshold(size_t threshold);

    // Every waiting thread and every later wait return false, until reset().
    void cancel();

    // Back to the state after construction, keeping the threshold. Meant for a barrier on
    // which nobody waits; a thread still waiting returns false.
    void reset();

    // The number of threads waiting for the current phase.
    size_t waiting() const;

  private:
    // Releases the waiting threads and opens the next phase; the mutex is held.
    void releasePhase();

    size_t threshold_;
    size_t generation_ = 0;
    size_t arrived_ = 0;
    size_t resets_ = 0;
    bool cancelled_ = false;
    mutable std::mutex mutex_;
    std::condition_variable condition_;
};

}  // namespace corvanite::sys
