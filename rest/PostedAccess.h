#pragma once
#include <cstdint>

#include "OutsideAccessRule.h"
#include "Smp/IObject.h"
#include "Smp/Services/IScheduler.h"
#include "UpdateDispatcher.h"
#include "corvanite/kern/IOutsideAccess.h"

namespace corvanite {
namespace rest {

// The outside-access rule for a kernel that offers none, built from what every SMP kernel
// has: the service follows the executing events (6 and 7) with setExecuting; while executing,
// work is posted to the scheduler's thread as an immediate event; otherwise it runs under this
// rule's own lock, which serialises the service's own accesses.
class PostedAccess : public kern::IOutsideAccess {
  public:
    PostedAccess(Smp::IObject* parent, Smp::Services::IScheduler* scheduler, bool executing);
    ~PostedAccess() override;  // cancel()

    void setExecuting(bool executing);

    std::uint64_t Submit(Work work) override;
    bool Withdraw(std::uint64_t ticket) override;
    bool Access(const Work& work, const Interrupted& interrupted) override;

    // Drops the work still queued (its waiters are told) and waits (bounded) until none runs.
    void cancel();

  private:
    bool executing_;  // guarded by the rule's access lock
    UpdateDispatcher dispatcher_;
    kern::OutsideAccessRule rule_;  // last: it posts through the dispatcher
};

}  // namespace rest
}  // namespace corvanite
