#include "HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <utility>

#include "HttpListener.h"
#include "HttpReplies.h"
#include "HttpReq.h"

namespace corvanite {
namespace rest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

bool expectsContinue(const http::request<http::string_body>& request) {
    const auto expect = request.find(http::field::expect);
    return expect != request.end() && beast::iequals(expect->value(), "100-continue");
}

// A fault of the request itself (malformed, too large), as opposed to the peer leaving, the
// time running out or the server closing.
bool isRequestFault(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::body_limit).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

HttpReq toRequest(http::request<http::string_body>& message) {
    HttpReq request;
    request.set_method(std::string(message.method_string()));
    const std::string target(message.target());
    const std::size_t question = target.find('?');
    request.set_path(target.substr(0, question));
    if (question != std::string::npos) request.set_query(target.substr(question + 1));
    request.set_body(std::move(message.body()));
    return request;
}

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket&& socket, HttpListener& listener)
    : stream_(std::move(socket)), listener_(listener), continue_(http::status::continue_, 11) {}

HttpSession::~HttpSession() {
    listener_.remove(this);
}

void HttpSession::run() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&HttpSession::do_read_header, shared_from_this()));
}

void HttpSession::close() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

void HttpSession::do_read_header() {
    parser_.emplace();
    parser_->body_limit(listener_.bodyLimit());
    stream_.expires_after(std::chrono::seconds(IdleSeconds));
    http::async_read_header(
        stream_, buffer_, *parser_,
        beast::bind_front_handler(&HttpSession::on_read_header, shared_from_this()));
}

void HttpSession::on_read_header(beast::error_code ec, std::size_t) {
    if (ec) return on_read_error(ec);
    if (expectsContinue(parser_->get())) return do_continue();
    do_read_body();
}

// A client that waits for "100 Continue" before it sends the body gets it here.
void HttpSession::do_continue() {
    stream_.expires_after(std::chrono::seconds(WriteSeconds));
    http::async_write(stream_, continue_,
                      beast::bind_front_handler(&HttpSession::on_continue, shared_from_this()));
}

void HttpSession::on_continue(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec);
    do_read_body();
}

void HttpSession::do_read_body() {
    stream_.expires_after(std::chrono::seconds(IdleSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::on_read_body, shared_from_this()));
}

void HttpSession::on_read_body(beast::error_code ec, std::size_t) {
    if (ec) return on_read_error(ec);
    do_handle();
}

// The route runs on a handler thread; its reply comes back to this connection's strand.
void HttpSession::do_handle() {
    stream_.expires_never();
    auto& message = parser_->get();
    const unsigned version = message.version();
    const bool keepAlive = message.keep_alive();
    auto self = shared_from_this();
    listener_.post([self, version, keepAlive, request = toRequest(message)]() mutable {
        Response reply =
            HttpReplies::message(self->listener_.router(), request, version, keepAlive);
        asio::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
            self->do_write(std::move(reply));
        });
    });
    // When the server closes, the job is dropped and the connection ends with it.
}

void HttpSession::do_write(Response response) {
    response_ = std::move(response);
    stream_.expires_after(std::chrono::seconds(WriteSeconds));
    http::async_write(stream_, response_,
                      beast::bind_front_handler(&HttpSession::on_write, shared_from_this()));
}

void HttpSession::on_write(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec);
    if (!response_.keep_alive()) return linger();
    do_read_header();
}

// Ends the connection gracefully: no more sending, and what the peer still sends (the rest
// of a refused body, say) is read and dropped for a while, so the reply is not lost to a
// reset.
void HttpSession::linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(LingerSeconds));
    do_drain();
}

void HttpSession::do_drain() {
    stream_.async_read_some(asio::buffer(drain_),
                            beast::bind_front_handler(&HttpSession::on_drain, shared_from_this()));
}

void HttpSession::on_drain(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec);
    do_drain();
}

// A read that ends for a fault of the request is answered before the connection ends; any
// other just ends it.
void HttpSession::on_read_error(beast::error_code ec) {
    if (!isRequestFault(ec)) return fail(ec);
    const HttpResp reply =
        ec == http::error::body_limit ? HttpReplies::tooLarge() : HttpReplies::badRequest();
    do_write(HttpReplies::toMessage(reply, 11, false));
}

// Every failed step ends here: the connection is closed; the server keeps serving.
void HttpSession::fail(beast::error_code) {
    close();
}

}  // namespace rest
}  // namespace corvanite
