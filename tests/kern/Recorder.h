/*
 * Collects string lines from any number of threads under one mutex. get returns a copy, so a
 * caller can look at the lines while other threads keep adding, and clear empties the recorder
 * between runs.
 */
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace kerntest {

// Lines recorded from any thread, in order.
class Recorder {
  public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kerntest
