/*
 * A recursive mutex: the atomic owner id tells a thread whether it holds the lock, and the depth
 * counts nested takes.
 */
#include "AccessLock.h"

namespace corvanite {
namespace kern {

void AccessLock::lock() {
    if (heldHere()) {
        ++depth_;
        return;
    }
    mutex_.lock();
    owner_ = std::this_thread::get_id();
    depth_ = 1;
}

bool AccessLock::try_lock() {
    if (heldHere()) {
        ++depth_;
        return true;
    }
    if (!mutex_.try_lock()) {
        return false;
    }
    owner_ = std::this_thread::get_id();
    depth_ = 1;
    return true;
}

void AccessLock::unlock() {
    if (--depth_ == 0) {
        // Cleared before the unlock; clearing it after could erase the id set by the next owner.
        owner_ = std::thread::id();
        mutex_.unlock();
    }
}

bool AccessLock::heldHere() const {
    return owner_.load() == std::this_thread::get_id();
}

}  // namespace kern
}  // namespace corvanite
