#include "HttpReplies.h"

#include <boost/beast/http/field.hpp>
#include <exception>
#include <stdexcept>

namespace corvanite {
namespace rest {

namespace http = boost::beast::http;

namespace {

HttpResp plain(int status, const std::string& text) {
    HttpResp reply;
    reply.set_status(status);
    reply.String(text);
    return reply;
}

// Runs a route's step that builds the reply; when it throws, the reply becomes the internal
// error, with the access headers of a reply to a request on a route.
template <typename Step>
void guarded(const HttpRouter& router, const Step& step, HttpResp& reply) {
    try {
        step();
        return;
    } catch (const std::exception& e) {
        reply = HttpReplies::internalError(e.what());
    } catch (...) {
        reply = HttpReplies::internalError("unknown exception");
    }
    router.addAccessHeaders(reply);
}

}  // namespace

HttpResp HttpReplies::notFound() {
    return plain(404, "404 Not Found");
}

HttpResp HttpReplies::badRequest() {
    return plain(400, "400 Bad Request");
}

HttpResp HttpReplies::tooLarge() {
    return plain(413, "413 Payload Too Large");
}

HttpResp HttpReplies::notImplemented() {
    return plain(501, "501 Not Implemented");
}

HttpResp HttpReplies::overBudget() {
    return plain(503, "503 Service Unavailable : too many request bodies in flight, try again");
}

HttpResp HttpReplies::internalError(const std::string& what) {
    return plain(500, "500 Internal Server Error : " + what);
}

// Only a route's handler throws here: a request under no route gets notFound() without it.
void HttpReplies::answer(const HttpRouter& router, HttpReq& request, HttpResp& reply) {
    guarded(
        router,
        [&] {
            if (!router.dispatch(request, reply)) reply = notFound();
        },
        reply);
}

void HttpReplies::fill(const HttpRouter& router, const HttpFill& fill, HttpResp& reply) {
    guarded(
        router, [&] { fill(reply); }, reply);
}

HttpReplies::Message HttpReplies::message(const HttpRouter& router, const HttpResp& reply,
                                          unsigned version, bool keepAlive, bool head) {
    Message message;
    try {
        message = toMessage(reply, version, keepAlive);
    } catch (const std::exception& e) {
        HttpResp failed = internalError(e.what());
        router.addAccessHeaders(failed);
        message = toMessage(failed, version, keepAlive);
    }
    // A reply to HEAD keeps its Content-Length but sends no body.
    if (head) message.body().clear();
    return message;
}

HttpReplies::Message HttpReplies::toMessage(const HttpResp& reply, unsigned version,
                                            bool keepAlive) {
    if (reply.status() < 100 || reply.status() > 999) {
        throw std::runtime_error("reply status " + std::to_string(reply.status()) +
                                 " is not an HTTP status");
    }
    Message message;
    message.version(version);
    message.result(static_cast<unsigned>(reply.status()));
    if (!reply.content_type().empty()) message.set(http::field::content_type, reply.content_type());
    for (const auto& header : reply.headers()) message.insert(header.first, header.second);
    message.body() = reply.body();
    message.keep_alive(keepAlive);
    message.prepare_payload();
    // A reply that never has a body (204, 304, 1xx) has no length either.
    if (message.result() == http::status::no_content ||
        message.result() == http::status::not_modified ||
        http::to_status_class(message.result()) == http::status_class::informational) {
        message.content_length(boost::none);
    }
    return message;
}

}  // namespace rest
}  // namespace corvanite
