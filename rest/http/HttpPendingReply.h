#pragma once
#include <atomic>
#include <memory>

#include "HttpResp.h"

namespace corvanite {
namespace rest {

class HttpIoGate;
class HttpSession;

// A reply deferred on a connection of the server, where the completion (any thread) and the
// deadline (the connection's thread) meet: whichever settles it first decides, the other
// finds it settled and does nothing.
class HttpPendingReply : public HttpDeferral {
  public:
    HttpPendingReply(std::weak_ptr<HttpSession> session, std::shared_ptr<HttpIoGate> gate);

    // Hands the fill to the connection's executor, unless settled already or the connection or
    // its I/O context is gone.
    void complete(HttpFill fill) override;
    // True when this call settles the reply (no completion came first).
    bool settle() { return !settled_.exchange(true); }

  private:
    const std::weak_ptr<HttpSession> session_;
    const std::shared_ptr<HttpIoGate> gate_;
    std::atomic<bool> settled_{false};
};

}  // namespace rest
}  // namespace corvanite
