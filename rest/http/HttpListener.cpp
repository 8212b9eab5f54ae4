#include "HttpListener.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <chrono>
#include <stdexcept>

#include "HttpDescriptorLimit.h"
#include "HttpSession.h"

namespace corvanite {
namespace rest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Sockets are opened without close-on-exec; a program that the process starts (a script's
// os.execute, say) would otherwise keep the port taken and connections open after the server
// closed them.
void closeOnExec(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

// The listener whose I/O thread this is; null on any other thread.
thread_local const HttpListener* _ioThreadOf = nullptr;

tcp protocolOf(int family) {
    if (family == AF_INET) return tcp::v4();
    if (family == AF_INET6) return tcp::v6();
    throw std::runtime_error("address family " + std::to_string(family) +
                             " is not supported (2 for IPv4, 10 for IPv6)");
}

template <typename IoThread>
std::vector<std::unique_ptr<IoThread>> makeIoThreads(std::size_t count) {
    std::vector<std::unique_ptr<IoThread>> threads;
    for (std::size_t i = 0; i < count; ++i) threads.push_back(std::make_unique<IoThread>());
    return threads;
}

}  // namespace

HttpListener::HttpListener(const HttpRouter& router, const HttpSettings& settings, int family,
                           const std::string& host, unsigned short port)
    : router_(router),
      settings_(settings),
      budget_(settings.bodyBudget),
      io_(makeIoThreads<IoThread>(ioThreads)),
      acceptor_(accepting_.context),
      pause_(accepting_.context) {
    bind(family, host, port);
    HttpDescriptorLimit::raise();
    cap_ = std::min(maxConnections, HttpDescriptorLimit::room(descriptorReserve));
    do_accept();
    for (auto& io : io_) sweep(*io);
    for (auto& io : io_) io->thread = std::thread([this, &io = *io] { runIo(io); });
    accepting_.thread = std::thread([this] { runIo(accepting_); });
}

HttpListener::~HttpListener() {
    close();
}

bool HttpListener::isIoThread() const {
    return _ioThreadOf == this;
}

const std::shared_ptr<HttpIoGate>& HttpListener::gate(std::size_t thread) const {
    return io_[thread]->gate;
}

// Resolves the host and listens on the first of its addresses that takes the port.
void HttpListener::bind(int family, const std::string& host, unsigned short port) {
    const tcp protocol = protocolOf(family);
    boost::system::error_code ec;
    tcp::resolver resolver(accepting_.context);
    const auto endpoints =
        resolver.resolve(protocol, host, std::to_string(port),
                         tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) throw std::runtime_error("cannot resolve host '" + host + "': " + ec.message());
    std::string reason = "no address";
    for (const auto& entry : endpoints) {
        const tcp::endpoint endpoint = entry.endpoint();
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) closeOnExec(acceptor_.native_handle());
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

void HttpListener::report(const std::string& line) const {
    if (!settings_.log) return;
    try {
        settings_.log(line);
    } catch (...) {
        // A log that fails loses the line, not the connection.
    }
}

void HttpListener::expectCompletion(std::size_t thread) {
    io_[thread]->watchUntil =
        std::chrono::steady_clock::now() + std::chrono::microseconds(watchMicroseconds);
}

void HttpListener::add(std::size_t thread, HttpSession* session) {
    io_[thread]->sessions.insert(session);
}

void HttpListener::remove(std::size_t thread, HttpSession* session) {
    io_[thread]->sessions.erase(session);
    --open_;
}

// Each connection's socket belongs to the context of the I/O thread that will run it.
void HttpListener::do_accept() {
    acceptor_.async_accept(io_[next_]->context,
                           [this](boost::system::error_code ec, tcp::socket socket) {
                               on_accept(ec, std::move(socket));
                           });
}

void HttpListener::on_accept(boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || closing_) return;  // the acceptor closes
    // Out of descriptors, say: accepting again at once would only fail again.
    if (ec) {
        report("HTTP accept failed: " + ec.message());
        return do_pause();
    }
    if (open_ >= cap_) {
        // Closed at once, with its socket.
        report("HTTP connection refused: " + std::to_string(cap_) + " connections open");
    } else {
        ++open_;
        closeOnExec(socket.native_handle());
        auto session = std::make_shared<HttpSession>(std::move(socket), *this, next_);
        asio::post(io_[next_]->context, [session] { session->run(); });
        next_ = (next_ + 1) % io_.size();
    }
    do_accept();
}

void HttpListener::do_pause() {
    pause_.expires_after(std::chrono::milliseconds(pauseMilliseconds));
    pause_.async_wait([this](boost::system::error_code ec) { on_pause(ec); });
}

void HttpListener::on_pause(boost::system::error_code ec) {
    if (ec == asio::error::operation_aborted) return;
    do_accept();
}

void HttpListener::runIo(IoThread& io) {
    _ioThreadOf = this;
    // A handler's exception (memory exhausted, say) must not end the thread: run on.
    for (;;) {
        try {
            while (io.context.run_one() > 0) watch(io);
            return;
        } catch (...) {
        }
    }
}

// Until the watch ends, runs whatever is ready (any connection of the thread) without sleeping,
// yielding when nothing is.
void HttpListener::watch(IoThread& io) {
    while (std::chrono::steady_clock::now() < io.watchUntil && !io.context.stopped()) {
        if (io.context.poll() == 0) std::this_thread::yield();
    }
}

// Every connection of the thread past its time is closed, then the sweep comes again: a quarter
// of the shortest time-out later, a second at most. One timer per thread, so reading and writing
// never touch a timer.
void HttpListener::sweep(IoThread& io) {
    const std::vector<HttpSession*> open(io.sessions.begin(), io.sessions.end());
    const auto now = std::chrono::steady_clock::now();
    for (HttpSession* session : open) session->expireIfDue(now);
    const auto& t = settings_.timeouts;
    const auto every = std::clamp(std::min({t.idle, t.send, t.linger}) / 4,
                                  std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
    io.sweep.expires_after(every);
    io.sweep.async_wait([this, &io](boost::system::error_code ec) {
        if (!ec) sweep(io);
    });
}

// On the I/O thread: its connections end (what they still had to do is dropped) and the
// thread stops.
void HttpListener::closeConnections(IoThread& io) {
    const std::vector<HttpSession*> open(io.sessions.begin(), io.sessions.end());
    for (HttpSession* session : open) session->close();  // each signs off
    io.context.stop();
}

// The acceptor closes first, so no connection comes after; then each I/O thread closes its own
// connections once its current handler has returned, and this thread waits for them all. Replies
// still to be written are dropped with their connections. Completions of deferred replies that come
// later find the gates closed.
void HttpListener::close() {
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    asio::post(accepting_.context, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        pause_.cancel();
        accepting_.context.stop();
    });
    accepting_.thread.join();
    for (auto& io : io_) asio::post(io->context, [this, &io = *io] { closeConnections(io); });
    for (auto& io : io_) {
        if (io->thread.joinable()) io->thread.join();
    }
    for (auto& io : io_) io->gate->close();
}

}  // namespace rest
}  // namespace corvanite
