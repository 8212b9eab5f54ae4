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

// Runs a step that builds the reply; when it throws, the reply becomes the internal error.
template <typename Step>
void guarded(const Step& step, HttpResp& reply) {
    try {
        step();
    } catch (const std::exception& e) {
        reply = HttpReplies::internalError(e.what());
    } catch (...) {
        reply = HttpReplies::internalError("unknown exception");
    }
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

HttpResp HttpReplies::internalError(const std::string& what) {
    return plain(500, "500 Internal Server Error : " + what);
}

void HttpReplies::answer(const HttpRouter& router, HttpReq& request, HttpResp& reply) {
    guarded(
        [&] {
            if (!router.dispatch(request, reply)) reply = notFound();
        },
        reply);
}

void HttpReplies::fill(const HttpFill& fill, HttpResp& reply) {
    guarded([&] { fill(reply); }, reply);
}

HttpReplies::Message HttpReplies::message(const HttpResp& reply, unsigned version, bool keepAlive,
                                          bool head) {
    Message message;
    try {
        message = toMessage(reply, version, keepAlive);
    } catch (const std::exception& e) {
        message = toMessage(internalError(e.what()), version, keepAlive);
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
    message.set(http::field::content_type, reply.content_type());
    for (const auto& header : reply.headers()) message.insert(header.first, header.second);
    message.body() = reply.body();
    message.keep_alive(keepAlive);
    message.prepare_payload();
    return message;
}

}  // namespace rest
}  // namespace corvanite
