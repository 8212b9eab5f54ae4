#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanite {
namespace rest {

// A fixed number of threads that run posted jobs in posting order. Jobs must not throw.
class HandlerPool {
  public:
    explicit HandlerPool(std::size_t threads);
    ~HandlerPool();  // shutdown()
    HandlerPool(const HandlerPool&) = delete;
    HandlerPool& operator=(const HandlerPool&) = delete;

    // Queues the job; false (the job is dropped) once the pool is shut down.
    bool post(std::function<void()> job);
    // Drops the jobs not yet started, waits for the running ones and joins the threads.
    // Idempotent. Not to be called from a job.
    void shutdown();
    // Whether the calling thread is one of the pool's.
    bool isPoolThread() const;

  private:
    void work();

    std::mutex mutex_;  // guards queue_ and stopping_
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> ids_;  // fixed at construction
};

}  // namespace rest
}  // namespace corvanite
