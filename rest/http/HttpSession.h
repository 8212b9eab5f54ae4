#pragma once
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <memory>
#include <optional>

#include "HttpResp.h"

namespace corvanite {
namespace rest {

class HttpListener;
class HttpPendingReply;
class HttpReq;

// One connection: reads a request, has a handler thread answer it, writes the reply (at once,
// or when a deferred reply is completed or its deadline fires), and reads the next one (so
// pipelined requests are answered in order). Malformed requests and bodies above the limit get
// their error reply and end the connection.
class HttpSession : public std::enable_shared_from_this<HttpSession>, public HttpResponder {
  public:
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    static constexpr int IdleSeconds = 60;   // waiting for (the rest of) a request
    static constexpr int WriteSeconds = 10;  // sending a reply
    static constexpr int LingerSeconds = 2;  // draining what the peer still sends at the end

    HttpSession(boost::asio::ip::tcp::socket&& socket, HttpListener& listener);
    ~HttpSession() override;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void run();
    // Closes the socket; pending operations end with an error. Called on the connection's
    // strand, or by the listener once no I/O thread runs.
    void close();

    // Called by the handler that answers the current request (HttpResp::defer).
    HttpCompletion defer(HttpResp& response, std::chrono::steady_clock::duration timeout,
                         HttpFill onTimeout) override;
    // Has the connection's executor fill the deferred reply; from any thread, through the
    // server's gate to this connection's I/O context.
    void post_completion(const HttpPendingReply* pending, HttpFill fill);

  private:
    void do_read_header();
    void on_read_header(boost::beast::error_code ec, std::size_t bytes);
    void do_continue();
    void on_continue(boost::beast::error_code ec, std::size_t bytes);
    void do_read_body();
    void on_read_body(boost::beast::error_code ec, std::size_t bytes);
    void do_handle();
    void on_handled();
    void on_completed(const HttpPendingReply* pending, HttpFill fill);
    void on_deadline(boost::beast::error_code ec);
    void finish(const HttpFill& fill);
    void send();
    void do_write(Response response);
    void on_write(boost::beast::error_code ec, std::size_t bytes);
    void linger();
    void do_drain();
    void on_drain(boost::beast::error_code ec, std::size_t bytes);
    void on_read_error(boost::beast::error_code ec);
    void fail(boost::beast::error_code ec);

    boost::beast::tcp_stream stream_;
    HttpListener& listener_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    boost::beast::http::response<boost::beast::http::empty_body> continue_;
    Response response_;
    char drain_[4096];
    // The request being answered, and its reply while the handler builds it.
    unsigned version_ = 11;
    bool keepAlive_ = true;
    bool head_ = false;
    HttpResp reply_;
    bool handled_ = false;  // the handler has returned
    // The deferral of reply_, if any, with its deadline.
    std::shared_ptr<HttpPendingReply> pending_;
    std::chrono::steady_clock::duration timeout_{};
    HttpFill onTimeout_;
    boost::asio::steady_timer deadline_;
    std::optional<HttpFill> early_;  // a completion that came before the handler returned
    bool closed_ = false;
};

}  // namespace rest
}  // namespace corvanite
