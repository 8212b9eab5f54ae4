#pragma once
#include <atomic>
#include <cstddef>

namespace corvanite {
namespace rest {

// One budget for the bodies of all requests in flight on a server: a body takes room from it
// as its bytes arrive (HttpBudgetedBody) and gives it back once the request's reply is made
// (HttpBodyHold).
class HttpBodyBudget {
  public:
    explicit HttpBodyBudget(std::size_t bytes) : limit_(bytes) {}

    // False (nothing taken) when the bytes would go beyond the budget.
    bool take(std::size_t bytes);
    void give(std::size_t bytes) { used_ -= bytes; }

  private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace rest
}  // namespace corvanite
