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

#include "HttpIoGate.h"
#include "HttpListener.h"
#include "HttpPendingReply.h"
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
    : stream_(std::move(socket)),
      listener_(listener),
      continue_(http::status::continue_, 11),
      deadline_(stream_.get_executor()) {}

HttpSession::~HttpSession() {
    listener_.remove(this);
}

void HttpSession::run() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&HttpSession::do_read_header, shared_from_this()));
}

void HttpSession::close() {
    closed_ = true;
    deadline_.cancel();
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

// The route runs on a handler thread; the connection goes on on its strand when it returns.
void HttpSession::do_handle() {
    stream_.expires_never();
    auto& message = parser_->get();
    version_ = message.version();
    keepAlive_ = message.keep_alive();
    head_ = message.method() == http::verb::head;
    reply_ = HttpResp();
    reply_.set_responder(this);
    handled_ = false;
    pending_.reset();
    early_.reset();
    auto self = shared_from_this();
    listener_.post([self, request = toRequest(message)]() mutable {
        HttpReplies::answer(self->listener_.router(), request, self->reply_);
        asio::post(self->stream_.get_executor(), [self] { self->on_handled(); });
    });
    // When the server closes, the job is dropped and the connection ends with it.
}

HttpCompletion HttpSession::defer(HttpResp&, std::chrono::steady_clock::duration timeout,
                                  HttpFill onTimeout) {
    pending_ = std::make_shared<HttpPendingReply>(weak_from_this(), listener_.gate());
    timeout_ = timeout;
    onTimeout_ = std::move(onTimeout);
    return HttpCompletion(pending_);
}

void HttpSession::post_completion(const HttpPendingReply* pending, HttpFill fill) {
    asio::post(stream_.get_executor(),
               [self = shared_from_this(), pending, fill = std::move(fill)]() mutable {
                   self->on_completed(pending, std::move(fill));
               });
}

void HttpSession::on_handled() {
    if (closed_) return;
    handled_ = true;
    if (!reply_.deferred()) {
        // A handler that threw after deferring: its completion no longer counts.
        if (pending_) pending_->settle();
        return send();
    }
    if (early_) return finish(*early_);
    deadline_.expires_after(timeout_);
    deadline_.async_wait(beast::bind_front_handler(&HttpSession::on_deadline, shared_from_this()));
}

void HttpSession::on_completed(const HttpPendingReply* pending, HttpFill fill) {
    if (closed_ || pending != pending_.get()) return;
    if (!handled_) {
        early_ = std::move(fill);
        return;
    }
    deadline_.cancel();
    finish(fill);
}

void HttpSession::on_deadline(beast::error_code ec) {
    if (ec == asio::error::operation_aborted || closed_) return;
    // A completion that settled first is on its way to this strand.
    if (!pending_->settle()) return;
    finish(onTimeout_);
}

void HttpSession::finish(const HttpFill& fill) {
    HttpReplies::fill(fill, reply_);
    send();
}

void HttpSession::send() {
    onTimeout_ = nullptr;
    early_.reset();
    do_write(HttpReplies::message(reply_, version_, keepAlive_, head_));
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
    do_write(HttpReplies::message(reply, 11, false, false));
}

// Every failed step ends here: the connection is closed; the server keeps serving.
void HttpSession::fail(beast::error_code) {
    close();
}

}  // namespace rest
}  // namespace corvanite
