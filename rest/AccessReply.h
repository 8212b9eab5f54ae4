#pragma once
#include <chrono>
#include <functional>

#include "corvanite/kern/IOutsideAccess.h"
#include "http/HttpResp.h"

namespace corvanite {
namespace rest {

// Answers a request whose reply needs the simulator, under the outside-access rule. When the
// rule runs the work at once, the reply is built now; when it queues the work (for the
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

    static void run(kern::IOutsideAccess& access, HttpResp* response, Work work, Failure failure);
};

}  // namespace rest
}  // namespace corvanite
