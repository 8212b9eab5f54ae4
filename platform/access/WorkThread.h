#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvanite {
namespace kern {

// A thread of its own for work that may wait: it runs its round each time one is due, one round
// at a time (a round asked for while one runs comes after it). Started by the first due().
class WorkThread {
  public:
    // Must not throw.
    using Round = std::function<void()>;

    explicit WorkThread(Round round);
    ~WorkThread();  // stop()
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // A round is due; nothing once stopping.
    void due();
    // Ends the thread once the round under way has returned; a round due meanwhile does not
    // run. Called from a round, the thread is left to end on its own.
    void stop();

  private:
    void serve();

    const Round round_;
    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    bool due_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kern
}  // namespace corvanite
