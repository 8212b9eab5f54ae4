#include "HttpPendingReply.h"

#include <utility>

#include "HttpIoGate.h"
#include "HttpSession.h"

namespace corvanite {
namespace rest {

HttpPendingReply::HttpPendingReply(std::weak_ptr<HttpSession> session,
                                   std::shared_ptr<HttpIoGate> gate)
    : session_(std::move(session)), gate_(std::move(gate)) {}

// An unrun fill is destroyed when this returns, outside the gate's lock (it is a parameter).
void HttpPendingReply::complete(HttpFill fill) {
    if (!settle()) return;
    gate_->pass([&] {
        if (auto session = session_.lock()) session->post_completion(this, std::move(fill));
    });
}

}  // namespace rest
}  // namespace corvanite
