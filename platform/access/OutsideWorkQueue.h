#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace corvanite {
namespace kern {

// Works waiting for the thread that is to run them, in the order they came, each with its
// ticket. A work is taken out of the queue before it runs, so that it runs at most once, and a
// work taken out or dropped unrun is destroyed outside the queue's lock (it may own what its
// caller waits on).
class OutsideWorkQueue {
  public:
    using Work = std::function<void()>;
    using Failure = std::function<void(const char* what)>;

    // Queues the work; its ticket, > 0.
    std::uint64_t push(Work work);
    // True when the work was still queued and is now taken out.
    bool withdraw(std::uint64_t ticket);
    // Runs the works queued so far one by one on the calling thread; a throw goes to `failed`
    // and the next work runs. Works queued meanwhile wait for the next call, so that a stream of
    // them cannot keep the caller for ever.
    void runQueued(const Failure& failed);
    // Drops every queued work unrun.
    void clear();

  private:
    // Takes the first work, when its ticket is not beyond `last`.
    bool takeFirst(std::uint64_t last, Work& work);

    std::mutex mutex_;  // guards everything below
    std::deque<std::pair<std::uint64_t, Work>> works_;
    std::uint64_t nextTicket_ = 1;
};

}  // namespace kern
}  // namespace corvanite
