/*
 * Takes bytes from the shared limit without a lock; comparing with limit_ - used keeps used +
 * bytes from overflowing.
 */
#include "HttpBodyBudget.h"

namespace corvanite {
namespace rest {

bool HttpBodyBudget::take(std::size_t bytes) {
    std::size_t used = used_.load();
    do {
        if (bytes > limit_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

}  // namespace rest
}  // namespace corvanite
