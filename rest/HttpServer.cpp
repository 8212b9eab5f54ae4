/*
 * Owns a router and at most one HttpListener. Routes are added while stopped, start builds the
 * listener from the router and the current body limit, and stop destroys it. lifeMutex_ serialises
 * start, stop and route registration, while mutex_ guards listener_ and bodyLimit_ for quick reads
 * such as port() and started(). Locks are taken lifeMutex_ first, then mutex_.
 */
#include "HttpServer.h"

#include <stdexcept>
#include <utility>

#include "HttpListener.h"

namespace corvanite {
namespace rest {

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
    // Calling stop when already stopped only resets a null pointer.
    stop();
}

void HttpServer::GET(const std::string& route, HttpHandler handler) {
    std::lock_guard<std::mutex> life(lifeMutex_);
    // started() takes mutex_ itself, so requireStopped must never run with mutex_ held, since
    // std::mutex is not recursive.
    requireStopped("routes must be registered before the HTTP server starts");
    router_.GET(route, std::move(handler));
}

void HttpServer::POST(const std::string& route, HttpHandler handler) {
    std::lock_guard<std::mutex> life(lifeMutex_);
    requireStopped("routes must be registered before the HTTP server starts");
    router_.POST(route, std::move(handler));
}

void HttpServer::start(int family, const std::string& host, unsigned short port) {
    std::lock_guard<std::mutex> life(lifeMutex_);
    requireStopped("the HTTP server is already started");
    // bodyLimit() locks mutex_ itself, so the listener is built before mutex_ is taken here.
    auto listener = std::make_unique<HttpListener>(router_, bodyLimit(), family, host, port);
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

unsigned short HttpServer::port() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_ ? listener_->port() : 0;
}

bool HttpServer::started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_ != nullptr;
}

void HttpServer::stop() {
    std::lock_guard<std::mutex> life(lifeMutex_);
    std::unique_ptr<HttpListener> listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The listener is moved out under mutex_ and destroyed outside it, so port() and started()
        // do not block on handlers finishing. lifeMutex_ stays held, so no start can overlap the
        // shutdown.
        listener = std::move(listener_);
    }
    // Destroying it closes everything and waits for the running handlers.
    listener.reset();
}

void HttpServer::set_body_limit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The limit only reaches a listener when start builds one.
    bodyLimit_ = bytes;
}

std::size_t HttpServer::bodyLimit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodyLimit_;
}

void HttpServer::requireStopped(const char* message) const {
    if (started()) throw std::logic_error(message);
}

}  // namespace rest
}  // namespace corvanite
