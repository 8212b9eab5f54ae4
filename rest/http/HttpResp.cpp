/*
 * Holds the reply a handler builds and handles its deferral. defer marks the response deferred
 * once, then either asks the connection's responder for a completion or, with no responder set,
 * returns one over a DirectDeferral that fills this same response on the calling thread.
 * HttpCompletion only forwards to its shared deferral, so every copy shares one first-call-wins
 * state.
 */
#include "HttpResp.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "HttpReplies.h"

namespace corvanite {
namespace rest {

namespace {

// A response deferred outside a server: the first completion fills it at once.
class DirectDeferral : public HttpDeferral {
  public:
    explicit DirectDeferral(HttpResp& response) : response_(response) {}

    void complete(HttpFill fill) override {
        // The atomic exchange lets only the first call run its fill, even when calls come from
        // several threads; later fills are dropped unrun.
        if (!completed_.exchange(true)) fill(response_);
    }

  private:
    // The response must outlive every call of the completion, since only a reference to it is
    // held.
    HttpResp& response_;
    std::atomic<bool> completed_{false};
};

}  // namespace

HttpCompletion::HttpCompletion(std::shared_ptr<HttpDeferral> deferral)
    : deferral_(std::move(deferral)) {}

void HttpCompletion::operator()(HttpFill fill) const {
    deferral_->complete(std::move(fill));
}

HttpCompletion HttpResp::defer(std::chrono::steady_clock::duration timeout, HttpFill onTimeout,
                               HttpStarted started) {
    if (deferred_) throw std::logic_error("a reply can be deferred only once");
    deferred_ = true;
    if (!responder_) return HttpCompletion(std::make_shared<DirectDeferral>(*this));
    return responder_->defer(*this, timeout, std::move(onTimeout), std::move(started));
}

void HttpResp::Json(std::string document) {
    contentType_ = "application/json";
    body_ = std::move(document);
}

void HttpResp::String(const std::string& text) {
    body_ = text;
}

void HttpResp::Error(int code, const std::string& message) {
    // Goes through setReply, so the status, Content-Type and body are replaced while headers added
    // earlier stay.
    setReply(HttpReplies::errorDocument(code, message));
}

void HttpResp::setReply(const HttpResp& reply) {
    status_ = reply.status_;
    contentType_ = reply.contentType_;
    body_ = reply.body_;
}

void HttpResp::add_header(const std::string& name, const std::string& value) {
    headers_.emplace_back(name, value);
}

}  // namespace rest
}  // namespace corvanite
