/*
 * Each call opens its own connection and sends Connection: close, then writes the request with
 * Beast and parses the whole reply into a Reply. It ends by shutting the socket down. The
 * thirty-second expiry covers connect, write and read together, so a server that stays silent ends
 * in a timeout error rather than a hang. get and post only fill in the method for request.
 */
#pragma once
// A small blocking HTTP client for the REST service's tests: one request per connection, on
// 127.0.0.1, bounded in time.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace resttest {

struct Reply {
    int status = 0;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received

    // The first header of that name, "" when there is none.
    std::string header(const std::string& name) const {
        // Names are compared exactly, so the case must match what the server sent.
        for (const auto& field : headers) {
            if (field.first == name) {
                return field.second;
            }
        }
        return "";
    }
};

// Sends one request and reads its reply; throws boost::system::system_error on failure.
inline Reply request(unsigned short port, const std::string& method, const std::string& target,
                     const std::string& body = "") {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(30));
    stream.connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    // The 11 is HTTP/1.1.
    http::request<http::string_body> out(http::string_to_verb(method), target, 11);
    out.set(http::field::host, "127.0.0.1");
    out.set(http::field::connection, "close");
    // Only POST carries a body; prepare_payload sets Content-Length from it. Other methods ignore
    // the body argument.
    if (method == "POST") {
        out.set(http::field::content_type, "application/json");
        out.body() = body;
        out.prepare_payload();
    }
    http::write(stream, out);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // The limit is raised so that large replies are read whole instead of failing on a body limit.
    parser.body_limit(512u * 1024u * 1024u);
    http::read(stream, buffer, parser);
    const auto& in = parser.get();
    Reply reply;
    reply.status = static_cast<int>(in.result_int());
    reply.body = in.body();
    for (const auto& field : in) {
        reply.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    reply.contentType = reply.header("Content-Type");
    // The error is ignored because the server may already have closed the connection after the
    // reply.
    boost::beast::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    return reply;
}

inline Reply get(unsigned short port, const std::string& target) {
    return request(port, "GET", target);
}

inline Reply post(unsigned short port, const std::string& target, const std::string& body) {
    return request(port, "POST", target, body);
}

}  // namespace resttest
