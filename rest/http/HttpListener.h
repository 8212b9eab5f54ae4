#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HandlerPool.h"
#include "HttpIoGate.h"
#include "HttpRouter.h"

namespace corvanite {
namespace rest {

class HttpSession;

// A running server: the bound acceptor, the I/O threads that run it and the connections, the
// handler threads that run the routes. Construction binds and starts; destruction closes the
// acceptor and every connection and returns once no handler runs.
class HttpListener {
  public:
    static constexpr std::size_t MaxConnections = 2000;
    static constexpr std::size_t IoThreads = 2;
    static constexpr std::size_t HandlerThreads = 16;
    static constexpr int PauseMilliseconds = 100;  // after a failed accept

    // Throws std::runtime_error with the reason when it cannot listen.
    HttpListener(const HttpRouter& router, std::size_t bodyLimit, int family,
                 const std::string& host, unsigned short port);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    unsigned short port() const { return port_; }
    const HttpRouter& router() const { return router_; }
    std::size_t bodyLimit() const { return bodyLimit_; }
    // Runs the job on a handler thread; false once the server closes.
    bool post(std::function<void()> job) { return pool_.post(std::move(job)); }
    bool isHandlerThread() const { return pool_.isPoolThread(); }
    // The way to the I/O context from other threads; closed once the server has closed.
    const std::shared_ptr<HttpIoGate>& gate() const { return gate_; }

    // Counts the connection in; false when the server closes or is full.
    bool add(const std::shared_ptr<HttpSession>& session);
    void remove(const HttpSession* session);

    // Closes the acceptor and every connection and returns once no handler runs. Idempotent;
    // the destructor does it too.
    void close();

  private:
    void bind(int family, const std::string& host, unsigned short port);
    void do_accept();
    void on_accept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
    void do_pause();
    void on_pause(boost::system::error_code ec);
    void runIo();

    const HttpRouter& router_;
    const std::size_t bodyLimit_;
    std::mutex mutex_;  // guards sessions_ and closed_
    std::map<const HttpSession*, std::weak_ptr<HttpSession>> sessions_;
    bool closed_ = false;
    const std::shared_ptr<HttpIoGate> gate_ = std::make_shared<HttpIoGate>();
    // Declared after the sessions' book: the context's pending handlers own sessions, which
    // sign off from it when the context destroys them.
    HandlerPool pool_;
    boost::asio::io_context ioc_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
    unsigned short port_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace rest
}  // namespace corvanite
