/*
 * Runs the round on a thread started by the first due(). serve() clears due_ before each round, so
 * any number of due() calls during a round add exactly one more round, and stopping_ wins over a
 * pending one.
 */
#include "WorkThread.h"

#include <utility>

namespace corvanite {
namespace kern {

WorkThread::WorkThread(Round round) : round_(std::move(round)) {}

WorkThread::~WorkThread() {
    stop();
}

void WorkThread::due() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
        return;
    }
    due_ = true;
    if (!thread_.joinable()) {
        thread_ = std::thread(&WorkThread::serve, this);
    }
    changed_.notify_all();
}

void WorkThread::stop() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        // Moving the thread out while stopping_ is set keeps due() from starting a new one.
        ending = std::move(thread_);
    }
    if (!ending.joinable()) {
        return;
    }
    // Joining its own thread would throw std::system_error, so a stop() made from a round detaches
    // instead.
    if (ending.get_id() == std::this_thread::get_id()) {
        ending.detach();
    } else {
        ending.join();
    }
}

void WorkThread::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return due_ || stopping_; });
        if (stopping_) {
            return;
        }
        due_ = false;
        // Unlocking lets due() and stop() go on while the round runs.
        lock.unlock();
        round_();
        lock.lock();
    }
}

}  // namespace kern
}  // namespace corvanite
