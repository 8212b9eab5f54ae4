#pragma once
#include <boost/system/error_code.hpp>
#include <cstddef>

#include "HttpBodyBudget.h"

namespace corvanite {
namespace rest {

// What one connection's request body holds of the server's budget for bodies in flight: taken
// as the body grows while it arrives, given back once the request's reply is made (what the
// handler kept of the body may live until then) or the connection ends. On the connection's
// I/O thread.
class HttpBodyHold {
  public:
    // `limit`: the most a body may take (the body limit).
    HttpBodyHold(HttpBodyBudget& budget, std::size_t limit) : budget_(budget), limit_(limit) {}
    ~HttpBodyHold() { release(); }
    HttpBodyHold(const HttpBodyHold&) = delete;
    HttpBodyHold& operator=(const HttpBodyHold&) = delete;

    // Takes that many bytes more; false, nothing taken, when the budget has no room for them.
    bool take(std::size_t bytes);
    // Gives back all it holds.
    void release();
    std::size_t limit() const { return limit_; }

    // The error that ends the read of a body that would go beyond the budget.
    static const boost::system::error_code& overBudget();

  private:
    HttpBodyBudget& budget_;
    const std::size_t limit_;
    std::size_t held_ = 0;
};

}  // namespace rest
}  // namespace corvanite
