#include "PostedAccess.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <utility>

namespace corvanite {
namespace rest {

PostedAccess::PostedAccess(Smp::IObject* parent, Smp::Services::IScheduler* scheduler,
                           bool executing)
    : dispatcher_("update", "Runs the REST service's work on the scheduler's thread.", parent,
                  scheduler),
      executing_(executing) {}

void PostedAccess::setExecuting(bool executing) {
    std::lock_guard<std::mutex> lock(mutex_);
    executing_ = executing;
}

std::uint64_t PostedAccess::Submit(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (executing_) {
        return dispatcher_.post(std::move(work));
    }
    work();
    return 0;
}

bool PostedAccess::Withdraw(std::uint64_t ticket) {
    return dispatcher_.withdraw(ticket);
}

void PostedAccess::Access(const Work& work) {
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool ran = false;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    const auto ticket = Submit([outcome, &work] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->error = error;
        outcome->ran = true;
        outcome->done.notify_all();
    });
    if (ticket != 0) {
        std::unique_lock<std::mutex> lock(outcome->mutex);
        outcome->done.wait(lock, [&outcome] { return outcome->ran; });
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
}

void PostedAccess::cancel() {
    dispatcher_.cancel();
}

}  // namespace rest
}  // namespace corvanite
