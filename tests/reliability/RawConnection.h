#pragma once
// One TCP connection to 127.0.0.1 that sends bytes exactly as given and reads replies one at a
// time, for requests that a well-behaved client would never send. Every operation is bounded
// in time.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <string>

#include "RestClient.h"

namespace reliability {

class RawConnection {
  public:
    explicit RawConnection(unsigned short port) : stream_(io_) {
        stream_.expires_after(timeout);
        stream_.connect(
            boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    }

    void send(const std::string& bytes) {
        stream_.expires_after(timeout);
        boost::asio::write(stream_, boost::asio::buffer(bytes));
    }
    // No more bytes from this side; the server still may answer.
    void finishSending() {
        boost::beast::error_code ignored;
        stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    }

    // The next reply; throws boost::system::system_error when the connection ends first or
    // the server stays silent for too long.
    resttest::Reply receive() {
        namespace http = boost::beast::http;
        stream_.expires_after(timeout);
        http::response_parser<http::string_body> parser;
        parser.body_limit(1024u * 1024u);
        http::read(stream_, buffer_, parser);
        resttest::Reply reply;
        reply.status = static_cast<int>(parser.get().result_int());
        reply.body = parser.get().body();
        for (const auto& field : parser.get()) {
            reply.headers.emplace_back(std::string(field.name_string()),
                                       std::string(field.value()));
        }
        reply.contentType = reply.header("Content-Type");
        return reply;
    }

    // True when the server closes the connection (within the time limit) without sending
    // anything more.
    bool closedByServer() {
        stream_.expires_after(timeout);
        char byte = 0;
        boost::beast::error_code error;
        const std::size_t read = stream_.read_some(boost::asio::buffer(&byte, 1), error);
        return read == 0 && buffer_.size() == 0 &&
               (error == boost::asio::error::eof || error == boost::asio::error::connection_reset);
    }

  private:
    static constexpr std::chrono::seconds timeout{15};
    boost::asio::io_context io_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
};

}  // namespace reliability
