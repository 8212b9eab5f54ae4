#pragma once
#include <stdexcept>

namespace corvanite {
namespace rest {

// A request that the service understands but refuses to carry out as it stands: it is
// answered 422 with the message as text, and changes nothing.
class Unprocessable : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace rest
}  // namespace corvanite
