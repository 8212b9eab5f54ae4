#pragma once
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>

#include "HttpReq.h"
#include "HttpResp.h"
#include "HttpRouter.h"

namespace corvanite {
namespace rest {

// The named replies, the only place where a status and its text are put together, and the step
// from a request to the message sent. The server's own replies are plain text whose body begins
// with its status line's text; the service's give their text as it stands.
class HttpReplies {
  public:
    using Message = boost::beast::http::response<boost::beast::http::string_body>;

    // The server's own.
    static HttpResp notFound();        // 404, no route takes the request
    static HttpResp badRequest();      // 400, malformed HTTP
    static HttpResp tooLarge();        // 413, body above the limit
    static HttpResp notImplemented();  // 501, a transfer coding the server does not know
    static HttpResp overBudget();      // 503, the bodies in flight would go beyond the budget
    static HttpResp internalError(const std::string& what);  // 500, the handler failed

    // A route's.
    static HttpResp unprocessable(const std::string& text);  // 422, the request was refused
    static HttpResp failed(const std::string& text);         // 500, the handler failed
    static HttpResp timedOut(const std::string& text);       // 504, its work did not start in time
    // The error document of HttpResp::Error: 404 for HttpResp::StatusNotFound, 500 for any other
    // code, Content-Type "application/json", body {"errmsg":"<status text> : <message>"}.
    static HttpResp errorDocument(int code, const std::string& message);

    // Runs a step that builds the reply; when it throws, failure(reply) makes the reply from
    // the exception being handled.
    template <typename Step, typename Failure>
    static void guarded(HttpResp& reply, const Step& step, const Failure& failure) {
        try {
            step();
        } catch (...) {
            failure(reply);
        }
    }

    // Runs the route of the request into `reply`; a request under no route gets notFound(), a
    // handler that throws gets internalError() with the exception's text and the router's
    // access headers. Never throws for the handler's sake.
    static void answer(const HttpRouter& router, HttpReq& request, HttpResp& reply);
    // Fills a deferred reply, one to a request on a route; a fill that throws gives
    // internalError() with the router's access headers instead.
    static void fill(const HttpRouter& router, const HttpFill& fill, HttpResp& reply);
    // The reply as the message to send. A reply that cannot be sent as it stands (a status out
    // of 100..999, which only a route's handler sets) becomes internalError() with the router's
    // access headers. A reply to HEAD has no body.
    static Message message(const HttpRouter& router, const HttpResp& reply, unsigned version,
                           bool keepAlive, bool head);
    // The reply as a message: status, Content-Type, the extra headers in order, the body.
    // Throws std::runtime_error for a status out of 100..999.
    static Message toMessage(const HttpResp& reply, unsigned version, bool keepAlive);
};

}  // namespace rest
}  // namespace corvanite
