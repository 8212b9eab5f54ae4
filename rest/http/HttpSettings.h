#pragma once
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

// What a server is started with.
struct HttpSettings {
    static constexpr std::size_t DefaultBodyLimit = 64u * 1024u * 1024u;
    static constexpr std::size_t DefaultBodyBudget = 256u * 1024u * 1024u;

    std::size_t bodyLimit = DefaultBodyLimit;    // per request; 413 beyond it
    std::size_t bodyBudget = DefaultBodyBudget;  // all bodies in flight; 503 beyond it
    HttpLog log;                                 // none: failures are not reported
};

}  // namespace rest
}  // namespace corvanite
