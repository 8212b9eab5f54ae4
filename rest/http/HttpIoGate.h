#pragma once
#include <mutex>

namespace corvanite {
namespace rest {

// The door of an I/O context for work posted from other threads: open while the context lives;
// the server closes it before it lets the context go. Work passes under the gate's lock, so once
// close() returns nothing is posted to the context any more.
class HttpIoGate {
  public:
    // Runs `post` (which posts to the context) under the lock when the gate is open.
    template <typename Post>
    void pass(Post&& post) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_) post();
    }
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }

  private:
    std::mutex mutex_;  // guards open_
    bool open_ = true;
};

}  // namespace rest
}  // namespace corvanite
