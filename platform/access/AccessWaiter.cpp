/*
 * Connects a queued work to the thread that waits on it: the wrapper runs the work and reports its
 * exception, and a shared deleter reports a failure once every copy is dropped; finish keeps only
 * the first report and wakes every waiter.
 */
#include "AccessWaiter.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace corvanite {
namespace kern {

AccessWaiter::Work AccessWaiter::wrap(const Work& work,
                                      const std::shared_ptr<AccessWaiter>& waiter) {
    // Its deleter runs when the last copy of the queued work goes.
    std::shared_ptr<void> unrun(nullptr, [waiter](void*) {
        // Also runs after a normal finish, once the wrapper's last copy goes; finish then ignores
        // it because over_ is already set.
        waiter->finish(std::make_exception_ptr(
            std::runtime_error("the simulator was destroyed before the access ran")));
    });
    return [&work, waiter, unrun] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Out of the handler: this thread keeps no reference to the exception.
        waiter->finish(std::move(failure));
    };
}

void AccessWaiter::finish(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!over_) {
        over_ = true;
        failure_ = std::move(failure);
        changed_.notify_all();
    }
}

void AccessWaiter::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups and a finish that came before the wait began.
    changed_.wait(lock, [this] { return over_; });
    passFailure(lock);
}

bool AccessWaiter::waitFor(std::chrono::milliseconds slice) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, slice, [this] { return over_; })) {
        return false;
    }
    passFailure(lock);
    return true;
}

void AccessWaiter::passFailure(std::unique_lock<std::mutex>& lock) {
    // Moved out, so failure_ keeps no reference once the exception leaves this thread.
    const std::exception_ptr thrown = std::move(failure_);
    lock.unlock();
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

}  // namespace kern
}  // namespace corvanite
