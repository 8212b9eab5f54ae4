#include "Barrier.h"

namespace corvanite::sys {

Barrier::Barrier(size_t threshold) : threshold_(threshold) {}

// A waiter leaves on the change of the generation (its phase was released), not on a count
// of leavers, so a new phase may start while the previous one's threads are still leaving.
bool Barrier::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (cancelled_) {
        return false;
    }
    const size_t generation = generation_;
    const size_t resets = resets_;
    if (++arrived_ >= threshold_) {
        releasePhase();
        return true;
    }
    condition_.wait(lock,
                    [&] { return cancelled_ || resets_ != resets || generation_ != generation; });
    // Cancellation wins: a phase released just before cancel() counts only for the waiters
    // that had already seen it.
    return !cancelled_ && resets_ == resets && generation_ != generation;
}

void Barrier::setThreshold(size_t threshold) {
    std::lock_guard<std::mutex> lock(mutex_);
    threshold_ = threshold;
    if (arrived_ > 0 && arrived_ >= threshold_) {
        releasePhase();
    }
}

void Barrier::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    arrived_ = 0;
    condition_.notify_all();
}

void Barrier::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_ = 0;
    arrived_ = 0;
    cancelled_ = false;
    ++resets_;
    condition_.notify_all();
}

size_t Barrier::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrived_;
}

void Barrier::releasePhase() {
    ++generation_;
    arrived_ = 0;
    condition_.notify_all();
}

}  // namespace corvanite::sys
