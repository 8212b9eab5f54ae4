#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace kerntest {

// Lines recorded from any thread, in order.
class Recorder {
  public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> get() const {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.size();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }

  private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace kerntest
