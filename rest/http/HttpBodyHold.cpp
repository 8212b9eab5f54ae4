/*
 * Counts one body's share of the shared budget, so release gives back exactly what its successful
 * takes added.
 */
#include "HttpBodyHold.h"

#include <boost/system/errc.hpp>

namespace corvanite {
namespace rest {

bool HttpBodyHold::take(std::size_t bytes) {
    if (!budget_.take(bytes)) return false;
    held_ += bytes;
    return true;
}

void HttpBodyHold::release() {
    budget_.give(held_);
    held_ = 0;
}

const boost::system::error_code& HttpBodyHold::overBudget() {
    // Built on the first call only, so every caller gets the same error code object.
    static const boost::system::error_code code =
        boost::system::errc::make_error_code(boost::system::errc::no_buffer_space);
    return code;
}

}  // namespace rest
}  // namespace corvanite
