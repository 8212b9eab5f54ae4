#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvanite {
namespace rest {

class HttpReq;
class HttpResp;
using HttpFill = std::function<void(HttpResp&)>;
// Asked at the deadline of a deferred reply, on the connection's thread: true when the work that
// completes the reply has started, so that the reply waits for its completion.
using HttpStarted = std::function<bool()>;

// Where a deferred reply is completed: a connection of the server, or the response itself
// outside a server.
class HttpDeferral {
  public:
    virtual ~HttpDeferral() = default;
    // See HttpCompletion::operator().
    virtual void complete(HttpFill fill) = 0;
};

// The completion of a deferred reply: a copyable handle, callable from any thread.
class HttpCompletion {
  public:
    explicit HttpCompletion(std::shared_ptr<HttpDeferral> deferral);

    // Builds the reply with `fill` on the connection's own I/O thread (with the same response
    // object, so what the handler set before deferring is kept), then sends it. The first call
    // wins; later calls, calls after the deadline fired, and calls after the connection closed
    // or the server stopped do nothing (`fill` is dropped unrun). Never blocks.
    void operator()(HttpFill fill) const;

  private:
    std::shared_ptr<HttpDeferral> deferral_;
};

// The server's side of a response: the connection that sends it and can hold it back.
class HttpResponder {
  public:
    virtual ~HttpResponder() = default;
    // Holds the reply back until the completion is called or the timeout runs out (see
    // HttpResp::defer).
    virtual HttpCompletion defer(HttpResp& response, std::chrono::steady_clock::duration timeout,
                                 HttpFill onTimeout, HttpStarted started) = 0;
};

// The reply a route handler builds. Defaults: status 200, Content-Type "text/plain", no body.
class HttpResp {
  public:
    // Error code for Error(): 404 with the not-found error document.
    static constexpr int StatusNotFound = 1;

    // Content-Type "application/json", body = document.
    void Json(std::string document);
    // Body = text; the Content-Type is left as it is.
    void String(const std::string& text);
    // StatusNotFound: status 404, Content-Type "application/json",
    // body {"errmsg":"404 Not Found : <message>"} (message JSON-escaped).
    // Any other code gives status 500 with the same document form.
    void Error(int code, const std::string& message);
    // Takes the status, the Content-Type and the body of `reply`; keeps the headers of this one.
    void setReply(const HttpResp& reply);

    void set_status(int status) { status_ = status; }
    // "" sends no Content-Type.
    void set_content_type(const std::string& type) { contentType_ = type; }
    // Extra headers, sent in the order given, as given.
    void add_header(const std::string& name, const std::string& value);

    int status() const { return status_; }
    const std::string& body() const { return body_; }
    const std::string& content_type() const { return contentType_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

    // Defers this reply: the handler returns without answering, and the reply goes out when
    // the completion is called. If it is not called within `timeout`, `started` (when given) is
    // asked first: true leaves the reply to the completion, with no deadline any more;
    // otherwise `onTimeout` fills the reply on the connection's thread and it is sent. Replies
    // to later requests pipelined on the same connection wait for this one. Called at most once
    // per response (std::logic_error otherwise); outside a server (tests calling a router
    // directly) the completion runs `fill` at once on the calling thread, and there is no
    // deadline.
    HttpCompletion defer(std::chrono::steady_clock::duration timeout, HttpFill onTimeout,
                         HttpStarted started = nullptr);
    bool deferred() const { return deferred_; }
    // The connection that sends this response; set by the server before the handler runs.
    void set_responder(HttpResponder* responder) { responder_ = responder; }

  private:
    int status_ = 200;
    std::string contentType_ = "text/plain";
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
    HttpResponder* responder_ = nullptr;
    bool deferred_ = false;
};

using HttpHandler = std::function<void(const HttpReq*, HttpResp*)>;

}  // namespace rest
}  // namespace corvanite
