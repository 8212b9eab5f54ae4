#include "HttpBudgetedBody.h"

#include <algorithm>
#include <new>

namespace corvanite {
namespace rest {

void HttpBudgetedBody::reader::init(const boost::optional<std::uint64_t>& length,
                                    boost::beast::error_code& ec) {
    // The parser has refused a length above the limit already.
    const std::size_t limit = body_.hold->limit();
    ceiling_ = length ? static_cast<std::size_t>(std::min<std::uint64_t>(*length, limit)) : limit;
    ec = {};
}

// A text of exactly the room taken, grown by a copy: the string's own growth would round the
// room up beyond what the budget gave.
bool HttpBudgetedBody::reader::makeRoom(std::size_t bytes, boost::beast::error_code& ec) {
    std::string& text = body_.text;
    const std::size_t needed = text.size() + bytes;
    if (needed <= text.capacity()) return true;
    const std::size_t room = std::max(needed, std::min(2 * text.capacity(), ceiling_));
    if (!body_.hold->take(room - room_)) {
        ec = HttpBodyHold::overBudget();
        return false;
    }
    room_ = room;
    try {
        std::string larger;
        larger.reserve(room);
        larger.append(text);
        text.swap(larger);
    } catch (const std::bad_alloc&) {
        ec = HttpBodyHold::overBudget();
        return false;
    }
    return true;
}

}  // namespace rest
}  // namespace corvanite
