#pragma once
// Clients that run until stopped, each a thread that repeats one step. A step answers what it
// saw wrong, or ""; a step that throws reports the exception as a fault. The first fault is
// kept for the report.
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reliability {

class Clients {
  public:
    Clients() = default;
    Clients(const Clients&) = delete;
    Clients& operator=(const Clients&) = delete;
    ~Clients() { stop(); }

    // The step is copied into the client's thread and may keep state of its own there.
    template <typename Step>
    void add(Step step) {
        threads_.emplace_back([this, step]() mutable {
            while (!stopped_) {
                std::string fault;
                try {
                    fault = step();
                } catch (const std::exception& error) {
                    fault = std::string("failed: ") + error.what();
                }
                report(fault);
            }
        });
    }
    // Stops and joins the clients: "" when they saw nothing wrong, else how many faults they
    // saw and the first of them.
    std::string stop() {
        stopped_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
        const std::lock_guard<std::mutex> lock(mutex_);
        return faults_ == 0 ? "" : std::to_string(faults_) + " faults, first: " + first_;
    }

  private:
    void report(const std::string& fault) {
        if (fault.empty()) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        if (faults_++ == 0) {
            first_ = fault;
        }
    }

    std::atomic<bool> stopped_{false};
    std::mutex mutex_;  // guards faults and first
    long faults_ = 0;
    std::string first_;
    std::vector<std::thread> threads_;
};

}  // namespace reliability
