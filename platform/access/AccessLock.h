#pragma once
#include <atomic>
#include <mutex>
#include <thread>

namespace corvanite {
namespace kern {

// A simulator's access lock: one thread at a time, and again by the thread that holds it (an
// outside work that reaches the simulator once more). Lockable: those that must never wait for
// it try it.
class AccessLock {
  public:
    void lock();
    // Takes the lock when it is free or held here; false, at once, when another thread holds it.
    bool try_lock();
    void unlock();
    // Whether the calling thread holds the lock.
    bool heldHere() const;

  private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{std::thread::id()};
    unsigned depth_ = 0;  // touched by the owner only
};

}  // namespace kern
}  // namespace corvanite
