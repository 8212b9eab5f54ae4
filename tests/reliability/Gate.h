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
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, limit, [this] { return opened; });
        left = true;
    }
    // Whether the scheduler's thread is inside Execute now.
    bool holds() const {
        std::lock_guard<std::mutex> lock(mutex);
        return entered && !left;
    }
    // Waits (bounded) until the scheduler's thread is inside Execute.
    bool awaitEntered() const {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return entered; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }

  private:
    static constexpr std::chrono::seconds limit{20};
    mutable std::mutex mutex;  // guards entered, left and opened
    mutable std::condition_variable changed;
    mutable bool entered = false;
    mutable bool left = false;
    bool opened = false;
};

}  // namespace reliability
