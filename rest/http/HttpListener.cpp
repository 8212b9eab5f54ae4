#include "HttpListener.h"

#include <sys/socket.h>

#include <boost/asio/strand.hpp>
#include <chrono>
#include <stdexcept>

#include "HttpSession.h"

namespace corvanite {
namespace rest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

tcp protocolOf(int family) {
    if (family == AF_INET) return tcp::v4();
    if (family == AF_INET6) return tcp::v6();
    throw std::runtime_error("address family " + std::to_string(family) +
                             " is not supported (2 for IPv4, 10 for IPv6)");
}

}  // namespace

HttpListener::HttpListener(const HttpRouter& router, std::size_t bodyLimit, int family,
                           const std::string& host, unsigned short port)
    : router_(router),
      bodyLimit_(bodyLimit),
      pool_(HandlerThreads),
      work_(ioc_.get_executor()),
      acceptor_(ioc_),
      pause_(ioc_) {
    bind(family, host, port);
    do_accept();
    for (std::size_t i = 0; i < IoThreads; ++i) threads_.emplace_back([this] { runIo(); });
}

HttpListener::~HttpListener() {
    close();
}

// Resolves the host and listens on the first of its addresses that takes the port.
void HttpListener::bind(int family, const std::string& host, unsigned short port) {
    const tcp protocol = protocolOf(family);
    boost::system::error_code ec;
    tcp::resolver resolver(ioc_);
    const auto endpoints =
        resolver.resolve(protocol, host, std::to_string(port),
                         tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) throw std::runtime_error("cannot resolve host '" + host + "': " + ec.message());
    std::string reason = "no address";
    for (const auto& entry : endpoints) {
        const tcp::endpoint endpoint = entry.endpoint();
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) {
            port_ = acceptor_.local_endpoint().port();
            return;
        }
        reason = ec.message();
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    }
    throw std::runtime_error("cannot listen on host '" + host + "' port " + std::to_string(port) +
                             ": " + reason);
}

bool HttpListener::add(const std::shared_ptr<HttpSession>& session) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || sessions_.size() >= MaxConnections) return false;
    sessions_.emplace(session.get(), session);
    return true;
}

void HttpListener::remove(const HttpSession* session) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.erase(session);
}

void HttpListener::do_accept() {
    acceptor_.async_accept(asio::make_strand(ioc_),
                           [this](boost::system::error_code ec, tcp::socket socket) {
                               on_accept(ec, std::move(socket));
                           });
}

void HttpListener::on_accept(boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;  // the acceptor closes
    // Out of descriptors, say: accepting again at once would only fail again.
    if (ec) return do_pause();
    auto session = std::make_shared<HttpSession>(std::move(socket), *this);
    // A connection beyond the limit is closed at once, with its session.
    if (add(session)) session->run();
    do_accept();
}

void HttpListener::do_pause() {
    pause_.expires_after(std::chrono::milliseconds(PauseMilliseconds));
    pause_.async_wait([this](boost::system::error_code ec) { on_pause(ec); });
}

void HttpListener::on_pause(boost::system::error_code ec) {
    if (ec == asio::error::operation_aborted) return;
    do_accept();
}

void HttpListener::runIo() {
    // A handler's exception (memory exhausted, say) must not end the thread: run on.
    for (;;) {
        try {
            ioc_.run();
            return;
        } catch (...) {
        }
    }
}

// Stops the I/O threads first, so the acceptor and the sockets are then touched by this
// thread alone; then waits for the handlers that run. Replies they post are never sent:
// their connections are closed. Completions of deferred replies that come later find the gate
// closed.
void HttpListener::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    ioc_.stop();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    std::vector<std::shared_ptr<HttpSession>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : sessions_) {
            if (auto session = entry.second.lock()) open.push_back(std::move(session));
        }
    }
    for (const auto& session : open) session->close();
    open.clear();  // outside the lock: a session signs off when it goes
    pool_.shutdown();
    gate_->close();
}

}  // namespace rest
}  // namespace corvanite
