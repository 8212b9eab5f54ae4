#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "HttpRouter.h"
#include "HttpSettings.h"

namespace corvanite {
namespace rest {

class HttpListener;

// A small HTTP/1.1 server: an acceptor and connections spread over a few I/O threads, each
// with an I/O context of its own; route handlers run on the I/O thread that read the request
// and must never wait (work that may wait goes elsewhere and completes through
// HttpResp::defer). At most 2000 connections, and fewer than the descriptor limit allows (a
// connection beyond is closed at once); 60 s for the next request to arrive in full, 10 s to
// send a response; keep-alive and pipelined requests answered in order, empty lines before a
// request line ignored. A request under no route gets 404, an OPTIONS preflight on a route 204
// with the access headers. A body above the limit gets 413, one beyond the budget for all
// bodies in flight 503, a transfer coding beside chunked 501, malformed HTTP (a
// Transfer-Encoding that does not end in chunked, and a chunked trailer beyond 64 KiB,
// included) 400; each closes the connection. The server's own replies to a request on a route
// carry the access headers.
class HttpServer {
  public:
    HttpServer();
    ~HttpServer();  // stop()
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes must be registered before start (std::logic_error otherwise).
    void GET(const std::string& route, HttpHandler handler);
    void POST(const std::string& route, HttpHandler handler);

    // Listens on (family, host, port): family 2 (AF_INET) or 10 (AF_INET6); host a name or
    // address (resolved); port 0 picks a free port. Throws std::runtime_error with the reason
    // when it cannot (host unknown, family unsupported, port taken), std::logic_error when
    // already started.
    void start(int family, const std::string& host, unsigned short port);
    // The bound port; 0 when not started.
    unsigned short port() const;
    bool started() const;
    // Closes the acceptor and every connection and returns when no handler runs any more
    // (deferred replies not yet completed are dropped with their connections).
    // Idempotent; the server may be started again afterwards. A handler cannot wait for
    // itself: called from one, it throws std::logic_error and the server runs on.
    void stop();
    // The settings below take effect at the next start.
    // Default 64 MiB; a request body beyond it gets 413 and the connection is closed.
    void set_body_limit(std::size_t bytes);
    // Default 256 MiB for the bodies of all requests in flight together, each counted by what
    // has arrived of it; a request whose body would go beyond it gets 503 and the connection is
    // closed.
    void set_body_budget(std::size_t bytes);
    // Where failed I/O is reported (accept errors, resets, time-outs), a line each, for a
    // debug log; see HttpLog. Default: nowhere.
    void set_log(HttpLog log);
    // Default: idle 60 s, send 10 s, linger 2 s; see HttpTimeouts.
    void set_timeouts(HttpTimeouts timeouts);
    // The access headers: sent on the reply to an OPTIONS preflight on a registered route
    // (204) and on the server's own replies to a request on a route (400, 413, 500, 501, 503).
    // Before start, like the routes (std::logic_error otherwise).
    void set_access_headers(std::vector<std::pair<std::string, std::string>> headers);

    static constexpr std::size_t defaultBodyLimit = HttpSettings::defaultBodyLimit;
    static constexpr std::size_t defaultBodyBudget = HttpSettings::defaultBodyBudget;

  private:
    HttpSettings settings() const;
    // Throws std::logic_error with the message while the server runs or stops.
    void requireStopped(const char* message) const;
    // lifeMutex_ locked, once the server is stopped. The check comes before the lock too: a
    // handler that registers a route while stop() waits for it is refused, not blocked.
    std::unique_lock<std::mutex> lockStopped(const char* message);

    HttpRouter router_;
    // Serialises route registration, start and stop. Never taken by a handler thread: stop()
    // holds it while it waits for the handlers.
    std::mutex lifeMutex_;
    mutable std::mutex mutex_;  // guards settings_, listener_ and stopping_
    HttpSettings settings_;
    std::unique_ptr<HttpListener> listener_;  // kept while it closes, so handlers are known
    bool stopping_ = false;
};

}  // namespace rest
}  // namespace corvanite
