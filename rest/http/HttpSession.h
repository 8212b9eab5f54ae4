#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "HttpBodyHold.h"
#include "HttpBudgetedBody.h"
#include "HttpResp.h"

namespace corvanite {
namespace rest {

class HttpListener;
class HttpPendingReply;
class HttpReq;

// One connection, run by one I/O thread: reads a request, has the route answer it on that
// thread, writes the reply (at once, or when a deferred reply is completed or its deadline
// fires), and reads the next one (so pipelined requests are answered in order). Malformed
// requests and bodies above the limit get their error reply and end the connection.
class HttpSession : public std::enable_shared_from_this<HttpSession>, public HttpResponder {
  public:
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    // The most the read buffer holds: a header within the parser's limit, and a chunked body's
    // chunk lines and trailer. A trailer beyond it gets 400, and no field value ever reaches
    // the 64 KiB that the parser's fields can hold.
    static constexpr std::size_t readLimit = 64 * 1024;

    // `thread`: the listener's I/O thread whose context the socket belongs to.
    HttpSession(boost::asio::ip::tcp::socket&& socket, HttpListener& listener, std::size_t thread);
    ~HttpSession() override;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Books the connection in and starts reading; on its I/O thread.
    void run();
    // Signs the connection off and closes the socket; pending operations end with an error,
    // and a deferred reply is dropped. On its I/O thread; idempotent.
    void close();
    // Closes the connection when its present step (reading a request, sending a reply,
    // lingering) is past its time; its failure is then reported as a time-out. On its I/O thread.
    void expireIfDue(std::chrono::steady_clock::time_point now);

    // Called by the handler that answers the current request (HttpResp::defer).
    HttpCompletion defer(HttpResp& response, std::chrono::steady_clock::duration timeout,
                         HttpFill onTimeout, HttpStarted started) override;
    // Has the connection's I/O thread fill the deferred reply; from any thread, through the
    // gate of that thread's context.
    static void post_completion(std::shared_ptr<HttpSession> session,
                                const HttpPendingReply* pending, HttpFill fill);

  private:
    void do_read_request();
    void do_read_header();
    void on_read_header(boost::beast::error_code ec, std::size_t bytes);
    // When the buffer begins with an empty line, skips it and reads the request again; false
    // otherwise.
    bool skipEmptyLine();
    // Reads what follows a CR that came alone, then the request again.
    void do_read_line_end();
    void on_read_line_end(boost::beast::error_code ec, std::size_t bytes);
    void do_continue();
    void on_continue(boost::beast::error_code ec, std::size_t bytes);
    void do_read_body();
    void on_read_body(boost::beast::error_code ec, std::size_t bytes);
    void do_handle();
    void after_handler();
    void await_completion(std::chrono::steady_clock::time_point deadline);
    void on_completed(const HttpPendingReply* pending, const HttpFill& fill);
    void on_deadline(boost::beast::error_code ec);
    void finish(const HttpFill& fill);
    void send();
    void do_write(Response response);
    void on_write(boost::beast::error_code ec, std::size_t bytes);
    void linger();
    void do_drain();
    void on_drain(boost::beast::error_code ec, std::size_t bytes);
    void on_read_error(boost::beast::error_code ec);
    void refuse(HttpResp reply);
    void fail(boost::beast::error_code ec, const char* step);

    using Clock = std::chrono::steady_clock;

    // The present step must end by `time` (never: Clock::time_point::max()).
    void expiresAt(Clock::time_point time);
    void expiresAfter(std::chrono::milliseconds duration);

    boost::asio::ip::tcp::socket socket_;
    HttpListener& listener_;
    const std::size_t thread_;
    const std::string peer_;  // for reports
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<HttpBudgetedBody>> parser_;
    boost::beast::http::response<boost::beast::http::empty_body> continue_;
    Response response_;
    char drain_[4096];
    Clock::time_point requestDeadline_;
    Clock::time_point expiry_ = Clock::time_point::max();  // of the present step
    bool timedOut_ = false;
    HttpBodyHold bodyHold_;  // what the current request's body holds of the server's budget
    // The request being answered, and its reply while the handler builds it.
    unsigned version_ = 11;
    bool keepAlive_ = true;
    bool head_ = false;
    HttpResp reply_;
    // The deferral of reply_, if any, with its deadline.
    std::shared_ptr<HttpPendingReply> pending_;
    std::chrono::steady_clock::duration timeout_{};
    HttpFill onTimeout_;
    HttpStarted started_;
    boost::asio::steady_timer deadline_;
    bool closed_ = false;
};

}  // namespace rest
}  // namespace corvanite
