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
    std::lock_guard<std::mutex> lock(mutex);
    if (!over) {
        over = true;
        this->failure = std::move(failure);
        changed.notify_all();
    }
}

void AccessWaiter::wait() {
    std::exception_ptr thrown;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return over; });
        thrown = std::move(failure);
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

}  // namespace kern
}  // namespace corvanite
