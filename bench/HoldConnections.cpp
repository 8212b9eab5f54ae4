// Opens COUNT keep-alive connections to a local server, makes one GET of PATH on each, prints
// "held <n>" once every reply is in, and keeps the connections open and idle for SECONDS.
//
//   bench_hold_connections HOST PORT PATH COUNT SECONDS
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HttpProbe.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOST PORT PATH COUNT SECONDS\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::stoul(argv[2]));
    const std::size_t count = std::stoul(argv[4]);
    boost::asio::io_context context;
    std::vector<std::unique_ptr<corvanite::bench::HttpProbe>> connections;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            auto connection = std::make_unique<corvanite::bench::HttpProbe>(context, argv[1], port);
            const unsigned status = connection->get(argv[3]).status;
            if (status != 200) throw std::runtime_error("status " + std::to_string(status));
            connections.push_back(std::move(connection));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "connection %zu: %s\n", connections.size() + 1, error.what());
    }
    std::printf("held %zu\n", connections.size());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::stoul(argv[5])));
    return connections.size() == count ? 0 : 1;
}
