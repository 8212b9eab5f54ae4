#pragma once
#include <cstddef>

namespace corvanite {
namespace rest {

// The process's limit on open descriptors, which every connection takes one of.
class HttpDescriptorLimit {
  public:
    // Raises the soft limit to the hard one, where the system allows it.
    static void raise();
    // How many more descriptors may be opened under the soft limit, less `reserve` kept for
    // the rest of the process (files, libraries); 0 when that leaves none.
    static std::size_t room(std::size_t reserve);
};

}  // namespace rest
}  // namespace corvanite
