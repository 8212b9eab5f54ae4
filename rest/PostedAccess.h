#pragma once
#include <cstdint>
#include <mutex>

#include "Smp/IObject.h"
#include "Smp/Services/IScheduler.h"
#include "UpdateDispatcher.h"
#include "corvanite/kern/IOutsideAccess.h"

namespace corvanite {
namespace rest {

// The outside-access rule for a kernel that offers none, built from what every SMP kernel
// has: the service follows the executing events (6 and 7) with setExecuting; while executing,
// work is posted to the scheduler's thread as an immediate event; otherwise it runs on the
// caller's thread under this rule's lock, which serialises the service's own accesses.
class PostedAccess : public kern::IOutsideAccess {
  public:
    PostedAccess(Smp::IObject* parent, Smp::Services::IScheduler* scheduler, bool executing);

    void setExecuting(bool executing);

    std::uint64_t Submit(Work work) override;
    bool Withdraw(std::uint64_t ticket) override;
    void Access(const Work& work) override;

    // Drops the work still queued and waits (bounded) until none runs.
    void cancel();

  private:
    UpdateDispatcher dispatcher_;
    std::mutex mutex_;  // guards executing_; held while work runs on the caller's thread
    bool executing_;
};

}  // namespace rest
}  // namespace corvanite
