#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvanite {
namespace rest {

// Receives the server's reports of failed I/O (accept errors, resets, time-outs), one line
// each, meant for a debug log. Called on the server's threads, several at a time: it must be
// thread-safe and must not wait.
using HttpLog = std::function<void(const std::string&)>;

// How long a connection may take for each step; a connection past its time is closed (found by
// a sweep of the connections, so up to a quarter of the shortest time, at most a second, late).
struct HttpTimeouts {
    std::chrono::milliseconds idle{60000};   // waiting for (the rest of) the next request
    std::chrono::milliseconds send{10000};   // sending a reply
    std::chrono::milliseconds linger{2000};  // draining what the peer still sends at the end
};

// What a server is started with.
struct HttpSettings {
    static constexpr std::size_t defaultBodyLimit = 64u * 1024u * 1024u;
    static constexpr std::size_t defaultBodyBudget = 256u * 1024u * 1024u;

    std::size_t bodyLimit = defaultBodyLimit;    // per request; 413 beyond it
    std::size_t bodyBudget = defaultBodyBudget;  // all bodies in flight; 503 beyond it
    HttpLog log;                                 // none: failures are not reported
    HttpTimeouts timeouts;
};

}  // namespace rest
}  // namespace corvanite
