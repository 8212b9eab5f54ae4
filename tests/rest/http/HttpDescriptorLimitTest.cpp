// Under a low descriptor limit the server raises its soft limit to the hard one and caps its
// connections below what the descriptors allow: a client beyond the cap is closed at once,
// never left waiting in the backlog. The server runs in a child process with its own limit;
// the clients are this process's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HttpServer.h"

namespace corvanite {
namespace rest {
namespace {

constexpr rlim_t _softLimit = 100;
constexpr rlim_t _hardLimit = 200;

// In the child: serves until the parent closes its end of `control`; reports "<port> <soft
// limit after start>" on `report`.
[[noreturn]] void serve(int report, int control) {
    try {
        const rlimit low{_softLimit, _hardLimit};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(2);
        HttpServer server;
        server.GET("/*", [](const HttpReq*, HttpResp* response) { response->String("ok"); });
        server.start(AF_INET, "127.0.0.1", 0);
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        dprintf(report, "%u %llu\n", server.port(), static_cast<unsigned long long>(now.rlim_cur));
        char byte;
        while (read(control, &byte, 1) > 0) {
        }
        server.stop();
        _exit(0);
    } catch (...) {
        _exit(1);
    }
}

enum class Outcome { Served, Refused, Waiting };

// One connection that asks once; a served one stays open (it is returned in `open`).
Outcome ask(unsigned short port, std::vector<int>& open) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return Outcome::Waiting;
    const timeval patience{20, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET /x HTTP/1.1\r\nHost: h\r\n\r\n";
    char reply[256];
    ssize_t got = -1;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(socket, request.data(), request.size(), MSG_NOSIGNAL) >= 0) {
        got = recv(socket, reply, sizeof reply, 0);
    }
    const bool timedOut = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (got > 0 && std::string(reply, got).find("HTTP/1.1 200") == 0) {
        open.push_back(socket);
        return Outcome::Served;
    }
    close(socket);
    return timedOut ? Outcome::Waiting : Outcome::Refused;
}

TEST(HttpDescriptorLimitTest, ConnectionsBeyondWhatTheDescriptorsAllowAreRefusedAtOnce) {
    int report[2];
    int control[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(control), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        close(control[1]);
        serve(report[1], control[0]);
    }
    close(report[1]);
    close(control[0]);
    FILE* fromChild = fdopen(report[0], "r");
    unsigned port = 0;
    unsigned long long soft = 0;
    ASSERT_EQ(std::fscanf(fromChild, "%u %llu", &port, &soft), 2);
    std::fclose(fromChild);
    EXPECT_EQ(soft, _hardLimit);  // raised

    std::vector<int> open;
    int served = 0;
    int refused = 0;
    for (rlim_t i = 0; i < _hardLimit + 50; ++i) {
        const Outcome outcome = ask(static_cast<unsigned short>(port), open);
        ASSERT_NE(outcome, Outcome::Waiting) << "connection " << i << " left waiting";
        ++(outcome == Outcome::Served ? served : refused);
    }
    EXPECT_GT(served, 0);
    EXPECT_LT(served, static_cast<int>(_hardLimit));
    EXPECT_GT(refused, 0);
    // The first connections are still served.
    const std::string again = "GET /again HTTP/1.1\r\nHost: h\r\n\r\n";
    char reply[256];
    ASSERT_GT(send(open.front(), again.data(), again.size(), MSG_NOSIGNAL), 0);
    const ssize_t got = recv(open.front(), reply, sizeof reply, 0);
    EXPECT_EQ(std::string(reply, got > 0 ? got : 0).find("HTTP/1.1 200"), 0u);

    for (int socket : open) close(socket);
    close(control[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
