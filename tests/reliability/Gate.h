#pragma once
// An entry point that holds the scheduler's thread until the test opens it, so that requests
// can be made to wait for the scheduler. It never holds longer than its limit, so a test that
// fails early cannot hang the scheduler.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tarnkit/EntryPoint.h"

namespace reliability {

class Gate : public tarnkit::EntryPoint {
  public:
    Gate() : tarnkit::EntryPoint("gate", "Holds the scheduler's thread", nullptr) {}

    void Execute() const override {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, limit, [this] { return opened_; });
        left_ = true;
    }
    // Whether the scheduler's thread is inside Execute now.
    bool holds() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_ && !left_;
    }
    // Waits (bounded) until the scheduler's thread is inside Execute.
    bool awaitEntered() const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return entered_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_ = true;
        changed_.notify_all();
    }

  private:
    static constexpr std::chrono::seconds limit{20};
    mutable std::mutex mutex_;  // guards entered, left and opened
    mutable std::condition_variable changed_;
    mutable bool entered_ = false;
    mutable bool left_ = false;
    bool opened_ = false;
};

}  // namespace reliability
