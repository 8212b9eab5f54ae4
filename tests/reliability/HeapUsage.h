#pragma once
// The bytes that the process's heap holds in use at this moment, from the allocator that
// serves it: AddressSanitizer's when the build is sanitized, glibc's otherwise; and the most it
// held above that while a test's step ran.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace reliability {

inline std::size_t heapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped on their own, outside the arenas.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Samples the heap on a thread of its own every millisecond from its construction: growth() is
// the most the heap held above what it held at the start. A peak between two samples can be
// missed, so this bounds growth from below; growth that lasts is always seen.
class HeapPeak {
  public:
    HeapPeak() : start_(heapBytesInUse()), sampler_([this] { sample(); }) {}
    ~HeapPeak() { stop(); }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    std::size_t growth() {
        stop();
        return most_ > start_ ? most_ - start_ : 0;
    }

  private:
    void sample() {
        while (!stopped_) {
            most_ = std::max(most_, heapBytesInUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void stop() {
        stopped_ = true;
        if (sampler_.joinable()) sampler_.join();
    }

    const std::size_t start_;
    std::size_t most_ = 0;  // the sampler's until it is joined
    std::atomic<bool> stopped_{false};
    std::thread sampler_;
};

}  // namespace reliability
