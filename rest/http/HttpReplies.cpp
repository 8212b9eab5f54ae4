/*
 * Builds every reply the server and its routes send, and turns a reply into the Beast message that
 * goes out. answer and fill run route code under guarded, so an exception becomes a 500 carrying
 * the router's access headers instead of escaping to the connection; message does the same for a
 * reply whose status cannot be sent. Error documents look up their status in a small table,
 * falling back to 500, and are written with rapidjson around a message first made valid UTF-8.
 */
#include "HttpReplies.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <boost/beast/http/field.hpp>
#include <exception>
#include <stdexcept>

#include "Utf8.h"

namespace corvanite {
namespace rest {

namespace http = boost::beast::http;

namespace {

// Sets only the status and the body; the Content-Type stays HttpResp's default "text/plain".
HttpResp plain(int status, const std::string& text) {
    HttpResp reply;
    reply.set_status(status);
    reply.String(text);
    return reply;
}

// The status and the status text of each error code of HttpResp::Error.
struct ErrorKind {
    int code;
    int status;
    const char* reason;
};

// Only StatusNotFound is listed, so errorKind returns _unknownError for any other code: Error(2,
// "x") and Error(0, "x") both give status 500.
constexpr ErrorKind _errorKinds[] = {
    {HttpResp::StatusNotFound, 404, "404 Not Found"},
};
constexpr ErrorKind _unknownError = {0, 500, "500 Internal Server Error"};

const ErrorKind& errorKind(int code) {
    for (const auto& kind : _errorKinds) {
        if (kind.code == code) return kind;
    }
    return _unknownError;
}

// The server's failure of a route's step: the internal error, with the access headers of a
// reply to a request on a route.
void serverFailure(const HttpRouter& router, HttpResp& reply) {
    // Rethrows the exception being handled, so this must run inside a catch block, as guarded's
    // failure callback and message's catch do; with no exception in flight the language calls
    // std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        // The assignment replaces the whole reply, so headers the handler added before it threw
        // are dropped and only the access headers are added back.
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

HttpResp HttpReplies::unprocessable(const std::string& text) {
    return plain(422, text);
}

HttpResp HttpReplies::failed(const std::string& text) {
    return plain(500, text);
}

HttpResp HttpReplies::timedOut(const std::string& text) {
    return plain(504, text);
}

HttpResp HttpReplies::errorDocument(int code, const std::string& message) {
    const ErrorKind& kind = errorKind(code);
    // The message may echo request bytes: the document stays valid UTF-8.
    const std::string text = std::string(kind.reason) + " : " + validUtf8(message);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("errmsg");
    // The explicit length makes the writer take exactly text.size() bytes rather than stopping at
    // a NUL byte.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.EndObject();
    HttpResp reply;
    reply.set_status(kind.status);
    reply.Json(buffer.GetString());
    return reply;
}

// Only a route's handler throws here: a request under no route gets notFound() without it.
void HttpReplies::answer(const HttpRouter& router, HttpReq& request, HttpResp& reply) {
    guarded(
        reply,
        [&] {
            // A handler that deferred its reply and returned still counts as dispatched, so the
            // deferred reply is not replaced by notFound().
            if (!router.dispatch(request, reply)) reply = notFound();
        },
        [&router](HttpResp& failed) { serverFailure(router, failed); });
}

void HttpReplies::fill(const HttpRouter& router, const HttpFill& fill, HttpResp& reply) {
    guarded(
        reply, [&] { fill(reply); },
        [&router](HttpResp& failed) { serverFailure(router, failed); });
}

HttpReplies::Message HttpReplies::message(const HttpRouter& router, const HttpResp& reply,
                                          unsigned version, bool keepAlive, bool head) {
    Message message;
    try {
        // Only std::exception is caught, which covers toMessage's runtime_error for a bad status;
        // the 500 built in its place has a status in range, so the second toMessage does not fail
        // for that reason.
        message = toMessage(reply, version, keepAlive);
    } catch (const std::exception&) {
        HttpResp failed;
        serverFailure(router, failed);
        message = toMessage(failed, version, keepAlive);
    }
    // A reply to HEAD keeps its Content-Length but sends no body.
    if (head) message.body().clear();
    return message;
}

HttpReplies::Message HttpReplies::toMessage(const HttpResp& reply, unsigned version,
                                            bool keepAlive) {
    // For example 42 and 1000 are refused, while 999 passes although it is no standard status.
    if (reply.status() < 100 || reply.status() > 999) {
        throw std::runtime_error("reply status " + std::to_string(reply.status()) +
                                 " is not an HTTP status");
    }
    Message message;
    message.version(version);
    message.result(static_cast<unsigned>(reply.status()));
    // An empty Content-Type omits the header, as on a preflight reply.
    if (!reply.content_type().empty()) message.set(http::field::content_type, reply.content_type());
    // insert rather than set, so a header the handler added twice is sent twice, in order.
    for (const auto& header : reply.headers()) message.insert(header.first, header.second);
    message.body() = reply.body();
    message.keep_alive(keepAlive);
    // prepare_payload sets Content-Length from the string body's size; the check below then drops
    // it for statuses that never carry a body.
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
