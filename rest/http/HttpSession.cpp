#include "HttpSession.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <optional>
#include <string>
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

using Parser = http::request_parser<HttpBudgetedBody>;

bool expectsContinue(const http::request<HttpBudgetedBody>& request) {
    const auto expect = request.find(http::field::expect);
    return expect != request.end() && beast::iequals(expect->value(), "100-continue");
}

// A fault of the request itself (malformed, too large), as opposed to the peer leaving, the
// time running out or the server closing.
bool isRequestFault(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::body_limit).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// The refusal that a request's Transfer-Encoding calls for, if any (RFC 9112, 6.1 and 6.3): a
// list that does not end in "chunked", or names it twice, gives no length a server can read
// the body by (400: its body would be read as the next request); a coding before "chunked" is
// one the server does not know (501).
std::optional<HttpResp> framingRefusal(const Parser& parser) {
    const auto& header = parser.get();
    if (header.count(http::field::transfer_encoding) == 0) return std::nullopt;
    if (!parser.chunked()) return HttpReplies::badRequest();
    std::size_t codings = 0;
    std::size_t chunked = 0;
    const auto fields = header.equal_range(http::field::transfer_encoding);
    for (auto field = fields.first; field != fields.second; ++field) {
        for (const auto& coding : http::token_list(field->value())) {
            ++codings;
            chunked += beast::iequals(coding, "chunked") ? 1 : 0;
        }
    }
    if (chunked > 1) return HttpReplies::badRequest();
    if (codings > 1) return HttpReplies::notImplemented();
    return std::nullopt;
}

// The path of a request that the parser has begun: its target's, or, when the parser has not
// read the request line whole (too long, or bad), what the buffered bytes hold between the
// method and the end of the path; "" when they hold no blank.
std::string pathOf(const Parser& parser, const beast::flat_buffer& buffer) {
    beast::string_view line = parser.get().target();
    if (line.empty()) {
        const beast::string_view bytes(static_cast<const char*>(buffer.data().data()),
                                       buffer.size());
        const std::size_t blank = bytes.find(' ');
        if (blank == beast::string_view::npos) return "";
        line = bytes.substr(blank + 1);
    }
    return std::string(line.substr(0, line.find_first_of(" ?\r\n")));
}

// Ends that are no failure: the peer closes between requests or after our last reply, or the
// server closes the connection itself.
bool isOrdinaryEnd(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof ||
           ec == asio::error::operation_aborted;
}

std::string peerOf(const asio::ip::tcp::socket& socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return "unknown peer";
    return peer.address().to_string() + " port " + std::to_string(peer.port());
}

HttpReq toRequest(http::request<HttpBudgetedBody>& message) {
    HttpReq request;
    request.set_method(std::string(message.method_string()));
    const std::string target(message.target());
    const std::size_t question = target.find('?');
    request.set_path(target.substr(0, question));
    if (question != std::string::npos) request.set_query(target.substr(question + 1));
    request.set_body(std::move(message.body().text));
    return request;
}

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket&& socket, HttpListener& listener, std::size_t thread)
    : socket_(std::move(socket)),
      listener_(listener),
      thread_(thread),
      peer_(peerOf(socket_)),
      buffer_(readLimit),
      continue_(http::status::continue_, 11),
      bodyHold_(listener.bodyBudget(), listener.bodyLimit()),
      deadline_(socket_.get_executor()) {}

HttpSession::~HttpSession() = default;

void HttpSession::run() {
    listener_.add(thread_, this);
    // Started after the server began closing: the closing missed it.
    if (listener_.closing()) return close();
    do_read_request();
}

void HttpSession::close() {
    if (closed_) return;
    closed_ = true;
    listener_.remove(thread_, this);
    bodyHold_.release();
    deadline_.cancel();
    beast::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

void HttpSession::expireIfDue(Clock::time_point now) {
    if (closed_ || now < expiry_) return;
    timedOut_ = true;
    close();  // the pending step ends with an error, reported by fail()
}

void HttpSession::expiresAt(Clock::time_point time) {
    expiry_ = time;
}

void HttpSession::expiresAfter(std::chrono::milliseconds duration) {
    expiry_ = Clock::now() + duration;
}

// The idle time bounds the wait for the whole of the next request, headers and body: a client
// that sends it too slowly is closed.
void HttpSession::do_read_request() {
    requestDeadline_ = Clock::now() + listener_.timeouts().idle;
    do_read_header();
}

void HttpSession::do_read_header() {
    parser_.emplace();
    parser_->body_limit(listener_.bodyLimit());
    parser_->get().body().hold = &bodyHold_;
    expiresAt(requestDeadline_);
    http::async_read_header(
        socket_, buffer_, *parser_,
        beast::bind_front_handler(&HttpSession::on_read_header, shared_from_this()));
}

void HttpSession::on_read_header(beast::error_code ec, std::size_t) {
    if (ec == http::error::bad_method && skipEmptyLine()) return;
    if (ec) return on_read_error(ec);
    if (auto refusal = framingRefusal(*parser_)) return refuse(*refusal);
    if (expectsContinue(parser_->get())) return do_continue();
    do_read_body();
}

// Empty lines before a request line are ignored (RFC 9112, 2.2), within the request's time: one
// is taken off the buffer and the request read again. A CR that has come without its LF waits
// for what follows it.
bool HttpSession::skipEmptyLine() {
    const beast::string_view bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    if (bytes == "\r") {
        do_read_line_end();
        return true;
    }
    if (bytes.substr(0, 2) != "\r\n") return false;
    buffer_.consume(2);
    do_read_header();
    return true;
}

void HttpSession::do_read_line_end() {
    socket_.async_read_some(
        buffer_.prepare(readLimit - buffer_.size()),
        beast::bind_front_handler(&HttpSession::on_read_line_end, shared_from_this()));
}

void HttpSession::on_read_line_end(beast::error_code ec, std::size_t bytes) {
    if (ec) return fail(ec, "reading a request");
    buffer_.commit(bytes);
    do_read_header();
}

// A client that waits for "100 Continue" before it sends the body gets it here.
void HttpSession::do_continue() {
    expiresAfter(listener_.timeouts().send);
    http::async_write(socket_, continue_,
                      beast::bind_front_handler(&HttpSession::on_continue, shared_from_this()));
}

void HttpSession::on_continue(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "sending 100 Continue");
    do_read_body();
}

void HttpSession::do_read_body() {
    expiresAt(requestDeadline_);
    http::async_read(socket_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::on_read_body, shared_from_this()));
}

void HttpSession::on_read_body(beast::error_code ec, std::size_t) {
    if (ec) return on_read_error(ec);
    do_handle();
}

// The route runs here, on the connection's I/O thread.
void HttpSession::do_handle() {
    expiresAt(Clock::time_point::max());
    auto& message = parser_->get();
    version_ = message.version();
    keepAlive_ = message.keep_alive();
    head_ = message.method() == http::verb::head;
    reply_ = HttpResp();
    reply_.set_responder(this);
    pending_.reset();
    {
        HttpReq request = toRequest(message);
        HttpReplies::answer(listener_.router(), request, reply_);
    }
    after_handler();
}

HttpCompletion HttpSession::defer(HttpResp&, std::chrono::steady_clock::duration timeout,
                                  HttpFill onTimeout, HttpStarted started) {
    pending_ = std::make_shared<HttpPendingReply>(weak_from_this(), listener_.gate(thread_));
    timeout_ = timeout;
    onTimeout_ = std::move(onTimeout);
    started_ = std::move(started);
    return HttpCompletion(pending_);
}

// The caller's reference moves into the job, so the connection is never released on the
// caller's thread.
void HttpSession::post_completion(std::shared_ptr<HttpSession> session,
                                  const HttpPendingReply* pending, HttpFill fill) {
    auto executor = session->socket_.get_executor();
    asio::post(executor, [session = std::move(session), pending, fill = std::move(fill)] {
        session->on_completed(pending, fill);
    });
}

void HttpSession::after_handler() {
    if (!reply_.deferred()) {
        // A handler that threw after deferring: its completion no longer counts.
        if (pending_) pending_->settle();
        return send();
    }
    listener_.expectCompletion(thread_);
    await_completion(Clock::now() + timeout_);
}

// The timer keeps the connection while the reply waits; the completion cancels it.
void HttpSession::await_completion(Clock::time_point deadline) {
    deadline_.expires_at(deadline);
    deadline_.async_wait(beast::bind_front_handler(&HttpSession::on_deadline, shared_from_this()));
}

void HttpSession::on_completed(const HttpPendingReply* pending, const HttpFill& fill) {
    if (closed_ || pending != pending_.get()) return;
    deadline_.cancel();
    finish(fill);
}

void HttpSession::on_deadline(beast::error_code ec) {
    if (ec == asio::error::operation_aborted || closed_) return;
    // A work that has started completes the reply itself, however late.
    if (started_ && started_()) {
        started_ = nullptr;
        return await_completion(Clock::time_point::max());
    }
    // A completion that settled first is on its way to this thread.
    if (!pending_->settle()) return;
    finish(onTimeout_);
}

void HttpSession::finish(const HttpFill& fill) {
    HttpReplies::fill(listener_.router(), fill, reply_);
    send();
}

// The body stays charged to the budget until here: the work of a deferred reply may keep what
// it needs of the body until the reply is made.
void HttpSession::send() {
    bodyHold_.release();
    onTimeout_ = nullptr;
    started_ = nullptr;
    do_write(HttpReplies::message(listener_.router(), reply_, version_, keepAlive_, head_));
}

void HttpSession::do_write(Response response) {
    response_ = std::move(response);
    expiresAfter(listener_.timeouts().send);
    http::async_write(socket_, response_,
                      beast::bind_front_handler(&HttpSession::on_write, shared_from_this()));
}

void HttpSession::on_write(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "writing a reply");
    if (!response_.keep_alive()) return linger();
    do_read_request();
}

// Ends the connection gracefully: no more sending, and what the peer still sends (the rest
// of a refused body, say) is read and dropped for a while, so the reply is not lost to a
// reset.
void HttpSession::linger() {
    beast::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    expiresAfter(listener_.timeouts().linger);
    do_drain();
}

void HttpSession::do_drain() {
    socket_.async_read_some(asio::buffer(drain_),
                            beast::bind_front_handler(&HttpSession::on_drain, shared_from_this()));
}

void HttpSession::on_drain(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "closing");
    do_drain();
}

// A read that ends for a fault of the request is answered before the connection ends; any
// other just ends it.
void HttpSession::on_read_error(beast::error_code ec) {
    if (ec == HttpBodyHold::overBudget()) return refuse(HttpReplies::overBudget());
    if (!isRequestFault(ec)) return fail(ec, "reading a request");
    refuse(ec == http::error::body_limit ? HttpReplies::tooLarge() : HttpReplies::badRequest());
}

// The request is not served: its reply goes out, then the connection ends. A page of another
// origin can read the reason when the request was on a route. What its body holds is dropped
// and given back at once, not when the lingering connection ends.
void HttpSession::refuse(HttpResp reply) {
    const HttpRouter& router = listener_.router();
    if (router.isRouted(pathOf(*parser_, buffer_))) router.addAccessHeaders(reply);
    parser_.reset();
    bodyHold_.release();
    do_write(HttpReplies::message(router, reply, 11, false, false));
}

// Every failed step ends here: the failure is reported, the connection is closed, the server
// keeps serving.
void HttpSession::fail(beast::error_code ec, const char* step) {
    if (timedOut_) ec = beast::error::timeout;
    if (!isOrdinaryEnd(ec)) listener_.report("HTTP " + peer_ + ": " + step + ": " + ec.message());
    close();
}

}  // namespace rest
}  // namespace corvanite
