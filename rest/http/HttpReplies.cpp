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

HttpResp HttpReplies::answer(const HttpRouter& router, HttpReq& request) {
    try {
        HttpResp reply;
        if (router.dispatch(request, reply)) return reply;
        return notFound();
    } catch (const std::exception& e) {
        return internalError(e.what());
    } catch (...) {
        return internalError("unknown exception");
    }
}

HttpReplies::Message HttpReplies::message(const HttpRouter& router, HttpReq& request,
                                          unsigned version, bool keepAlive) {
    Message reply;
    try {
        reply = toMessage(answer(router, request), version, keepAlive);
    } catch (const std::exception& e) {
        reply = toMessage(internalError(e.what()), version, keepAlive);
    }
    // A reply to HEAD keeps its Content-Length but sends no body.
    if (request.method() == "HEAD") reply.body().clear();
    return reply;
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
