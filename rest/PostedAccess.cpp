#include "PostedAccess.h"

#include <mutex>
#include <utility>

namespace corvanite {
namespace rest {

PostedAccess::PostedAccess(Smp::IObject* parent, Smp::Services::IScheduler* scheduler,
                           bool executing)
    : executing_(executing),
      dispatcher_("update", "Runs the REST service's work on the scheduler's thread.", parent,
                  scheduler, [this] { rule_.runQueued(); }),
      rule_({[this] { return executing_; }, [this] { dispatcher_.post(); },
             // A kernel without the rule tells no thread apart; the service never waits on the
             // scheduler's thread.
             [] { return false; },
             // The works posted here report their own failures.
             [](const char*) {}}) {}

PostedAccess::~PostedAccess() {
    cancel();
}

void PostedAccess::setExecuting(bool executing) {
    std::lock_guard<kern::AccessLock> lock(rule_.accessLock());
    executing_ = executing;
}

std::uint64_t PostedAccess::Submit(Work work) {
    return rule_.submit(std::move(work));
}

bool PostedAccess::Withdraw(std::uint64_t ticket) {
    return rule_.withdraw(ticket);
}

bool PostedAccess::Access(const Work& work, const Interrupted& interrupted) {
    return rule_.access(work, interrupted);
}

void PostedAccess::cancel() {
    rule_.stop();
    dispatcher_.cancel();
}

}  // namespace rest
}  // namespace corvanite
