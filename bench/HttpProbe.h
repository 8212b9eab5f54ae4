#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace corvanite {
namespace bench {

// One keep-alive HTTP/1.1 connection to a local server, for benchmarks: blocking GETs whose
// replies are read in full. Failures throw std::runtime_error with the reason.
class HttpProbe {
  public:
    HttpProbe(boost::asio::io_context& context, const std::string& host, unsigned short port);

    struct Reply {
        unsigned status;
        std::string body;
    };
    Reply get(const std::string& target);

  private:
    boost::asio::ip::tcp::socket socket_;
    std::string host_;
};

}  // namespace bench
}  // namespace corvanite
