#include "MemoryReserve.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

namespace corvanite {
namespace lua {

namespace {

// Enough for the texts of a report and the exception that carries them, many times over.
constexpr std::size_t _reserveSize = 64 * 1024;

// Handed over whole: reports may be made on several threads at once.
std::atomic<char*> _reserve{nullptr};

}  // namespace

void MemoryReserve::release() noexcept {
    delete[] _reserve.exchange(nullptr);
}

void MemoryReserve::renew() noexcept {
    if (_reserve.load() != nullptr) {
        return;
    }
    char* block = new (std::nothrow) char[_reserveSize];
    if (block == nullptr) {
        return;
    }
    // Touched, so that the pages are the process's own and not only promised.
    std::memset(block, 0, _reserveSize);
    char* none = nullptr;
    if (!_reserve.compare_exchange_strong(none, block)) {
        delete[] block;
    }
}

}  // namespace lua
}  // namespace corvanite
