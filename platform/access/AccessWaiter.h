#pragma once
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace corvanite {
namespace kern {

// What a caller of an access waits for: the end of its work, wherever it ran, or its being
// dropped unrun. The work's exception is handed over whole and released on the waiting thread.
class AccessWaiter {
  public:
    using Work = std::function<void()>;

    // The work to queue for `work`: it runs `work` and reports the end here; dropped unrun, its
    // last copy reports that instead, so that the waiter is always woken.
    static Work wrap(const Work& work, const std::shared_ptr<AccessWaiter>& waiter);

    // Waits for the end; rethrows the work's exception.
    void wait();
    // Waits at most `slice` for the end: true once it has come (rethrowing the work's
    // exception), false when the slice has passed first.
    bool waitFor(std::chrono::milliseconds slice);

  private:
    void finish(std::exception_ptr failure);
    // After the end: rethrows the work's exception, outside the lock.
    void passFailure(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    bool over_ = false;
    std::exception_ptr failure_;
};

}  // namespace kern
}  // namespace corvanite
