#pragma once
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "HttpBodyBudget.h"
#include "HttpIoGate.h"
#include "HttpRouter.h"
#include "HttpSettings.h"

namespace corvanite {
namespace rest {

class HttpSession;

// A running server: the bound acceptor on a thread of its own, and the I/O threads. Each I/O
// thread has an I/O context of its own and runs the connections given to it, route handlers
// included, so connections of different threads share no lock, and a handler never holds up
// the acceptor. Construction binds and starts; destruction closes the acceptor and every
// connection and returns once no handler runs.
//
// Connections are capped at maxConnections and below what the process's descriptors allow
// (the soft limit is raised to the hard one first); one beyond the cap is closed at once.
class HttpListener {
  public:
    static constexpr std::size_t maxConnections = 2000;
    static constexpr std::size_t ioThreads = 4;
    static constexpr int pauseMilliseconds = 100;  // after a failed accept
    // Descriptors left to the rest of the process when the connections are capped.
    static constexpr std::size_t descriptorReserve = 64;
    static constexpr int watchMicroseconds = 50;  // see expectCompletion

    // Throws std::runtime_error with the reason when it cannot listen.
    HttpListener(const HttpRouter& router, const HttpSettings& settings, int family,
                 const std::string& host, unsigned short port);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    unsigned short port() const { return port_; }
    const HttpRouter& router() const { return router_; }
    std::size_t bodyLimit() const { return settings_.bodyLimit; }
    const HttpTimeouts& timeouts() const { return settings_.timeouts; }
    HttpBodyBudget& bodyBudget() { return budget_; }
    // The one way out for reports of failed I/O: to the log, if there is one.
    void report(const std::string& line) const;
    // Whether the calling thread is one of this server's I/O threads.
    bool isIoThread() const;
    bool closing() const { return closing_; }
    // The way into an I/O thread's context from other threads; closed once the server closed.
    const std::shared_ptr<HttpIoGate>& gate(std::size_t thread) const;

    // Has the I/O thread poll its context for a short while (watchMicroseconds) instead of
    // sleeping when it has nothing to do: a deferred reply's completion, expected soon, is then
    // taken without the thread's wake-up. Called on that thread.
    void expectCompletion(std::size_t thread);
    // Books a connection in and out of its I/O thread; called on that thread.
    void add(std::size_t thread, HttpSession* session);
    void remove(std::size_t thread, HttpSession* session);

    // Closes the acceptor and every connection and returns once no handler runs. Idempotent;
    // the destructor does it too.
    void close();

  private:
    struct IoThread {
        std::unordered_set<HttpSession*> sessions;  // touched by the thread alone
        boost::asio::io_context context{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
            context.get_executor()};
        std::shared_ptr<HttpIoGate> gate = std::make_shared<HttpIoGate>();
        std::chrono::steady_clock::time_point watchUntil;  // touched by the thread alone
        boost::asio::steady_timer sweep{context};
        std::thread thread;
    };

    void bind(int family, const std::string& host, unsigned short port);
    void do_accept();
    void on_accept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
    void do_pause();
    void on_pause(boost::system::error_code ec);
    void runIo(IoThread& io);
    void watch(IoThread& io);
    void sweep(IoThread& io);
    void closeConnections(IoThread& io);

    const HttpRouter& router_;
    const HttpSettings settings_;
    HttpBodyBudget budget_;
    std::size_t cap_ = 0;               // connections at most; fixed before the threads start
    std::atomic<std::size_t> open_{0};  // connections counted in
    std::atomic<bool> closing_{false};
    bool closed_ = false;   // the closing thread's own
    std::size_t next_ = 0;  // the I/O thread of the next connection; the acceptor's own
    std::vector<std::unique_ptr<IoThread>> io_;
    IoThread accepting_;  // runs the acceptor alone; its book stays empty
    // Declared after their context, so they go first.
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
    unsigned short port_ = 0;
};

}  // namespace rest
}  // namespace corvanite
