#pragma once
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "HttpBodyHold.h"

namespace corvanite {
namespace rest {

// The body of a request as the server reads it: a text whose room is taken from the
// connection's hold on the body budget while the bytes arrive, doubling as they come, up to the
// announced length (the body limit for a chunked body). So a body costs about what has arrived
// of it, never what it only announces. A body whose room the budget cannot give ends the read
// with HttpBodyHold::overBudget().
struct HttpBudgetedBody {
    struct value_type {
        std::string text;
        HttpBodyHold* hold = nullptr;  // set before the body is read
    };

    class reader {
      public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec);

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
            const std::size_t bytes = boost::asio::buffer_size(buffers);
            if (!makeRoom(bytes, ec)) return 0;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                body_.text.append(static_cast<const char*>(buffer.data()), buffer.size());
            }
            return bytes;
        }

        void finish(boost::beast::error_code& ec) { ec = {}; }

      private:
        // Room in the text for that many more bytes; false, with the error set, when the budget
        // has none.
        bool makeRoom(std::size_t bytes, boost::beast::error_code& ec);

        value_type& body_;
        std::size_t ceiling_ = 0;  // the room a body never goes beyond
        std::size_t room_ = 0;     // what the text has taken of the budget
    };
};

}  // namespace rest
}  // namespace corvanite
