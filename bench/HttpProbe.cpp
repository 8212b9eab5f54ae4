/*
 * Wraps a blocking TCP socket as one HTTP/1.1 keep-alive connection. The constructor connects to
 * an IP address, and get writes a GET and then reads one complete response on the same socket, so
 * successive calls reuse the connection.
 */
#include "HttpProbe.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

namespace corvanite {
namespace bench {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

HttpProbe::HttpProbe(boost::asio::io_context& context, const std::string& host, unsigned short port)
    : socket_(context), host_(host) {
    boost::system::error_code error;
    // make_address parses an IP literal, not a host name, and throws on text it cannot parse.
    socket_.connect(tcp::endpoint(boost::asio::ip::make_address(host), port), error);
    if (error) {
        throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port) + ": " +
                                 error.message());
    }
}

HttpProbe::Reply HttpProbe::get(const std::string& target) {
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, host_);
    request.keep_alive(true);
    boost::system::error_code error;
    http::write(socket_, request, error);
    // Documents of large simulations exceed the parser's default body limit.
    http::response_parser<http::string_body> parser;
    // boost::none removes the size limit altogether.
    parser.body_limit(boost::none);
    boost::beast::flat_buffer buffer;
    // A failed write skips the read, and either error is thrown with the target in its text.
    if (!error) http::read(socket_, buffer, parser, error);
    if (error) throw std::runtime_error("GET " + target + ": " + error.message());
    return Reply{parser.get().result_int(), parser.get().body()};
}

}  // namespace bench
}  // namespace corvanite
