#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "corvanite/kern/IOutsideAccess.h"
#include "http/HttpResp.h"

namespace corvanite {
namespace rest {

// Answers the requests whose replies need the simulator, under the outside-access rule. When
// the rule runs a work at once, the reply is built now; when it queues the work (for the
// scheduler's thread, or until the access lock is free), the reply is deferred and completed
// once the work has run. A work that has not started within the bound is withdrawn and answered
// 504, as is one dropped unrun; one that has started is answered with its own reply when it
// ends. The calling thread never waits.
class AccessReply {
  public:
    // Builds the reply; may throw.
    using Work = std::function<void(HttpResp&)>;
    // Turns the exception being handled into the reply.
    using Failure = void (*)(HttpResp&);

    static constexpr std::chrono::seconds bound{5};

    explicit AccessReply(kern::IOutsideAccess& access);
    ~AccessReply();  // close()
    AccessReply(const AccessReply&) = delete;
    AccessReply& operator=(const AccessReply&) = delete;

    void run(HttpResp* response, Work work, Failure failure);
    // From now on no work of these replies starts (one still queued in the simulator does
    // nothing when its turn comes); returns once none runs. Called before what the works use
    // goes away.
    void close();

  private:
    class Works;

    kern::IOutsideAccess& access_;
    const std::shared_ptr<Works> works_;  // shared with the queued works
};

}  // namespace rest
}  // namespace corvanite
