#include "Barrier.h"

namespace corvanite::sys {

Barrier::Barrier(size_t threshold) : _threshold(threshold) {}

// A waiter leaves on the change of the generation (its phase was released), not on a count
// of leavers, so a new phase may start while the previous one's threads are still leaving.
bool Barrier::wait() {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_cancelled) {
        return false;
    }
    const size_t generation = _generation;
    const size_t resets = _resets;
    if (++_arrived >= _threshold) {
        releasePhase();
        return true;
    }
    _condition.wait(lock,
                    [&] { return _cancelled || _resets != resets || _generation != generation; });
    // Cancellation wins: a phase released just before cancel() counts only for the waiters
    // that had already seen it.
    return !_cancelled && _resets == resets && _generation != generation;
}

void Barrier::setThreshold(size_t threshold) {
    std::lock_guard<std::mutex> lock(_mutex);
    _threshold = threshold;
    if (_arrived > 0 && _arrived >= _threshold) {
        releasePhase();
    }
}

void Barrier::cancel() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cancelled = true;
    _arrived = 0;
    _condition.notify_all();
}

void Barrier::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _generation = 0;
    _arrived = 0;
    _cancelled = false;
    ++_resets;
    _condition.notify_all();
}

size_t Barrier::waiting() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _arrived;
}

void Barrier::releasePhase() {
    ++_generation;
    _arrived = 0;
    _condition.notify_all();
}

}  // namespace corvanite::sys
