/*
 * Runs posted jobs on a fixed set of worker threads that share one deque under mutex_. post
 * appends a job and wakes one worker, and each worker takes jobs from the front and runs them
 * outside the lock. shutdown sets stopping_, moves the waiting jobs out and joins every thread.
 */
#include "HandlerPool.h"

#include <algorithm>
#include <utility>

namespace corvanite {
namespace rest {

HandlerPool::HandlerPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
        // ids_ is written only here, before any other call, so isPoolThread reads it without the
        // lock.
        ids_.push_back(threads_.back().get_id());
    }
}

HandlerPool::~HandlerPool() {
    shutdown();
}

bool HandlerPool::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void HandlerPool::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // The swap empties queue_ under the lock, so a worker that wakes finds nothing left to
        // run.
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        // joinable is false after an earlier join, so a repeated shutdown returns at once.
        if (thread.joinable()) thread.join();
    }
    // The dropped jobs are destroyed here, outside the lock: they may own connections.
}

bool HandlerPool::isPoolThread() const {
    return std::find(ids_.begin(), ids_.end(), std::this_thread::get_id()) != ids_.end();
}

void HandlerPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // stopping_ is checked before the queue, so a worker leaves even while jobs are
            // waiting.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

}  // namespace rest
}  // namespace corvanite
