#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace corvanite {
namespace kern {

// What a caller of Access waits for: the end of its work, wherever it ran, or its being dropped
// unrun. The work's exception is handed over whole and released on the waiting thread.
class AccessWaiter {
  public:
    using Work = std::function<void()>;

    // The work to queue for `work`: it runs `work` and reports the end here; dropped unrun, its
    // last copy reports that instead.
    static Work wrap(const Work& work, const std::shared_ptr<AccessWaiter>& waiter);

    // Waits for the end; rethrows the work's exception.
    void wait();

  private:
    void finish(std::exception_ptr failure);

    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    bool over = false;
    std::exception_ptr failure;
};

}  // namespace kern
}  // namespace corvanite
