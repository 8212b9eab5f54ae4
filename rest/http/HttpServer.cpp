/*
 * Wraps an HttpListener in a start/stop lifecycle that may be driven from several threads,
 * together with the settings it starts with. mutex_ guards the listener pointer, the stopping flag
 * and the settings for short reads and writes, while lifeMutex_ serialises start, stop and the
 * registration calls, so that routes and access headers change only while no listener exists. The
 * listener gets a copy of the settings when it starts, so a setter called later takes effect at
 * the next start.
 */
#include "HttpServer.h"

#include <stdexcept>
#include <utility>

#include "HttpListener.h"

namespace corvanite {
namespace rest {

namespace {

constexpr const char* _routesBeforeStart =
    "routes must be registered before the HTTP server starts";
constexpr const char* _accessBeforeStart =
    "access headers must be set before the HTTP server starts";

}  // namespace

HttpServer::HttpServer() = default;

// The listener holds a reference to router_, so it is closed and destroyed here, before the
// members go.
HttpServer::~HttpServer() {
    stop();
}

void HttpServer::GET(const std::string& route, HttpHandler handler) {
    const auto life = lockStopped(_routesBeforeStart);
    router_.GET(route, std::move(handler));
}

void HttpServer::POST(const std::string& route, HttpHandler handler) {
    const auto life = lockStopped(_routesBeforeStart);
    router_.POST(route, std::move(handler));
}

void HttpServer::start(int family, const std::string& host, unsigned short port) {
    const auto life = lockStopped("the HTTP server is already started");
    // Built under lifeMutex_ but outside mutex_, so port() and started() still answer during the
    // bind; if the constructor throws, listener_ stays empty.
    auto listener = std::make_unique<HttpListener>(router_, settings(), family, host, port);
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

unsigned short HttpServer::port() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Also 0 while a stop is under way.
    return listener_ && !stopping_ ? listener_->port() : 0;
}

bool HttpServer::started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_ && !stopping_;
}

void HttpServer::stop() {
    HttpListener* closing = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked before lifeMutex_ is taken: a handler calling stop would wait in close() for
        // itself, because close returns only once no handler runs.
        if (listener_ && listener_->isIoThread()) {
            throw std::logic_error("the HTTP server cannot be stopped from one of its handlers");
        }
    }
    std::lock_guard<std::mutex> life(lifeMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!listener_) return;
        // While close runs, this makes port() return 0 and started() return false.
        stopping_ = true;
        closing = listener_.get();
    }
    // Outside mutex_: the handlers it waits for may ask started() or port().
    closing->close();
    // The listener is destroyed when `closed` leaves scope, after mutex_ is released, so its
    // destructor runs without mutex_ held.
    std::unique_ptr<HttpListener> closed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed = std::move(listener_);
        stopping_ = false;
    }
}

void HttpServer::set_body_limit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.bodyLimit = bytes;
}

void HttpServer::set_body_budget(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.bodyBudget = bytes;
}

void HttpServer::set_log(HttpLog log) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.log = std::move(log);
}

void HttpServer::set_access_headers(std::vector<std::pair<std::string, std::string>> headers) {
    const auto life = lockStopped(_accessBeforeStart);
    router_.set_access_headers(std::move(headers));
}

void HttpServer::set_timeouts(HttpTimeouts timeouts) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.timeouts = timeouts;
}

HttpSettings HttpServer::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void HttpServer::requireStopped(const char* message) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listener_) throw std::logic_error(message);
}

// The first check fails fast without waiting behind a running start or stop; the second catches a
// start that finished while this call waited for lifeMutex_. The returned lock keeps start out
// until the caller's registration is done.
std::unique_lock<std::mutex> HttpServer::lockStopped(const char* message) {
    requireStopped(message);
    std::unique_lock<std::mutex> life(lifeMutex_);
    requireStopped(message);
    return life;
}

}  // namespace rest
}  // namespace corvanite
