#pragma once
#include <atomic>
#include <mutex>
#include <thread>

namespace corvanite {
namespace kern {

// The simulator's access lock: one thread at a time, and again by the thread that holds it (an
// outside work that reaches the simulator once more). A BasicLockable.
class AccessLock {
  public:
    void lock();
    void unlock();
    // Whether the calling thread holds the lock.
    bool heldHere() const;

  private:
    std::mutex mutex;
    std::atomic<std::thread::id> owner{std::thread::id()};
    unsigned depth = 0;  // touched by the owner only
};

}  // namespace kern
}  // namespace corvanite
