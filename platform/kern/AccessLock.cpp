/*
 * Makes the mutex reentrant: a nested lock by the thread that already owns it only raises depth,
 * and the last matching unlock releases it.
 */
#include "AccessLock.h"

namespace corvanite {
namespace kern {

void AccessLock::lock() {
    if (heldHere()) {
        ++depth;
        return;
    }
    mutex.lock();
    owner = std::this_thread::get_id();
    depth = 1;
}

void AccessLock::unlock() {
    if (--depth == 0) {
        // The owner is cleared before the mutex is released, so it cannot overwrite the owner that
        // the next thread sets after acquiring the mutex.
        owner = std::thread::id();
        mutex.unlock();
    }
}

bool AccessLock::heldHere() const {
    return owner.load() == std::this_thread::get_id();
}

}  // namespace kern
}  // namespace corvanite
