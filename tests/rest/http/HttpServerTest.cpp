#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HttpListener.h"
#include "HttpServer.h"

namespace corvanite {
namespace rest {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Response = http::response<http::string_body>;

// Blocking sockets need a context but never run it; one serves every client.
asio::io_context& clientIo() {
    static asio::io_context io;
    return io;
}

// A blocking client on one connection: raw bytes out, parsed replies in.
class Client {
  public:
    explicit Client(unsigned short port, const std::string& host = "127.0.0.1")
        : socket_(clientIo()) {
        socket_.connect(tcp::endpoint(asio::ip::make_address(host), port));
    }

    void send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }

    // Beyond `bodyLimit` bytes of body the read fails.
    Response receive(std::uint64_t bodyLimit = 8u << 20) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(bodyLimit);
        http::read(socket_, buffer_, parser);
        return parser.release();
    }

    // The reply to a HEAD request: its Content-Length announces a body that is not sent.
    Response receiveHead() {
        http::response_parser<http::string_body> parser;
        parser.skip(true);
        http::read(socket_, buffer_, parser);
        return parser.release();
    }

    Response request(const std::string& method, const std::string& target,
                     const std::string& body = "") {
        send(requestText(method, target, body));
        return receive();
    }

    // Reads and drops what comes until the connection ends.
    void readToEnd() {
        boost::system::error_code ec;
        char bytes[256];
        while (!ec) socket_.read_some(asio::buffer(bytes), ec);
    }

    // Whether bytes of a reply have come and wait to be received.
    bool hasReplyWaiting() { return buffer_.size() > 0 || socket_.available() > 0; }

    // True when the server has closed the connection (after whatever it still sends).
    bool closedByServer() {
        boost::system::error_code ec;
        char byte;
        if (buffer_.size() > 0) return false;
        asio::read(socket_, asio::buffer(&byte, 1), ec);
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

    static std::string requestText(const std::string& method, const std::string& target,
                                   const std::string& body, const std::string& extra = "") {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

  private:
    tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

std::string headerOf(const Response& response, const std::string& name) {
    const auto it = response.find(name);
    return it == response.end() ? "<none>" : std::string(it->value());
}

// Answers "<method> <match path> <query x> <body>" with two extra headers.
void echo(const HttpReq* request, HttpResp* response) {
    response->add_header("X-First", "1");
    response->add_header("X-Second", "2");
    response->String(request->method() + " " + request->match_path() + " " + request->query("x") +
                     " " + request->body());
}

class HttpServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.GET("/api/*", echo);
        server_.POST("/api/*", echo);
        server_.GET("/boom", [](const HttpReq*, HttpResp*) { throw std::runtime_error("boom"); });
    }

    void start() {
        server_.start(AF_INET, "127.0.0.1", 0);
        ASSERT_TRUE(server_.started());
        ASSERT_NE(server_.port(), 0);
    }

    HttpServer server_;
};

TEST_F(HttpServerTest, StartsAnswersAndStops) {
    EXPECT_FALSE(server_.started());
    EXPECT_EQ(server_.port(), 0);
    start();
    Client client(server_.port());
    const Response response = client.request("POST", "/api/Models/m1?x=a%20b", "{\"v\":1}");
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(response.body(), "POST Models/m1 a b {\"v\":1}");
    EXPECT_EQ(headerOf(response, "Content-Type"), "text/plain");
    EXPECT_EQ(headerOf(response, "X-First"), "1");
    EXPECT_EQ(headerOf(response, "X-Second"), "2");
    std::vector<std::string> names;
    for (const auto& field : response) names.emplace_back(field.name_string());
    EXPECT_LT(std::find(names.begin(), names.end(), "X-First"),
              std::find(names.begin(), names.end(), "X-Second"));

    const unsigned short port = server_.port();
    server_.stop();
    EXPECT_FALSE(server_.started());
    EXPECT_TRUE(client.closedByServer());
    EXPECT_THROW(Client{port}, boost::system::system_error);
}

TEST_F(HttpServerTest, RequestUnderNoRouteGets404WithoutExtraHeaders) {
    start();
    Client client(server_.port());
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/nowhere"}, {"PUT", "/api/x"}, {"POST", "/boom"}, {"GET", "/api"}}) {
        const Response response = client.request(method, target);
        EXPECT_EQ(response.result_int(), 404u) << method << " " << target;
        EXPECT_EQ(response.body(), "404 Not Found");
        EXPECT_EQ(headerOf(response, "Content-Type"), "text/plain");
        EXPECT_EQ(headerOf(response, "X-First"), "<none>");
    }
}

TEST_F(HttpServerTest, HeadGets404WithoutABodyAndTheConnectionGoesOn) {
    start();
    Client client(server_.port());
    client.send(Client::requestText("HEAD", "/api/x", "") +
                Client::requestText("GET", "/api/next", ""));
    const Response head = client.receiveHead();
    EXPECT_EQ(head.result_int(), 404u);
    EXPECT_EQ(headerOf(head, "Content-Length"), "13");
    EXPECT_EQ(client.receive().body(), "GET next  ");
}

TEST_F(HttpServerTest, FailingHandlerGets500AndTheConnectionGoesOn) {
    start();
    Client client(server_.port());
    const Response failed = client.request("GET", "/boom");
    EXPECT_EQ(failed.result_int(), 500u);
    EXPECT_EQ(failed.body(), "500 Internal Server Error : boom");
    EXPECT_EQ(client.request("GET", "/api/after").body(), "GET after  ");
}

TEST_F(HttpServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    start();
    Client client(server_.port());
    for (int i = 0; i < 5; ++i) {
        const Response response = client.request("GET", "/api/n" + std::to_string(i));
        EXPECT_EQ(response.body(), "GET n" + std::to_string(i) + "  ");
        EXPECT_TRUE(response.keep_alive());
    }
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
    start();
    Client client(server_.port());
    std::string batch;
    for (int i = 0; i < 10; ++i) {
        batch += Client::requestText(i % 2 ? "POST" : "GET", "/api/p" + std::to_string(i),
                                     std::to_string(i));
    }
    client.send(batch);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(client.receive().body(), std::string(i % 2 ? "POST" : "GET") + " p" +
                                               std::to_string(i) + "  " + std::to_string(i));
    }
}

TEST_F(HttpServerTest, ConcurrentClientsGetTheirOwnAnswers) {
    start();
    constexpr int clients = 16;
    constexpr int requests = 20;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Client client(server_.port());
            for (int r = 0; r < requests; ++r) {
                const std::string name = std::to_string(c) + "-" + std::to_string(r);
                if (client.request("GET", "/api/" + name).body() == "GET " + name + "  ") ++good;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), clients * requests);
}

TEST_F(HttpServerTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    constexpr std::size_t limit = 2000;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < 2 * limit + 200) {
        GTEST_SKIP() << "too few file descriptors for " << limit << " connections";
    }
    start();
    std::vector<std::unique_ptr<Client>> clients;
    for (std::size_t i = 0; i < limit; ++i) {
        clients.push_back(std::make_unique<Client>(server_.port()));
    }
    // Once the last of them is served, all of them are counted in.
    EXPECT_EQ(clients.back()->request("GET", "/api/last").body(), "GET last  ");
    Client extra(server_.port());
    EXPECT_TRUE(extra.closedByServer());
    EXPECT_EQ(clients.front()->request("GET", "/api/first").body(), "GET first  ");
}

TEST_F(HttpServerTest, ConnectionCloseAndHttp10EndTheConnection) {
    start();
    for (const auto& request : {Client::requestText("GET", "/api/c", "", "Connection: close\r\n"),
                                std::string("GET /api/c HTTP/1.0\r\n\r\n")}) {
        Client client(server_.port());
        client.send(request);
        const Response response = client.receive();
        EXPECT_EQ(response.body(), "GET c  ");
        EXPECT_FALSE(response.keep_alive());
        EXPECT_TRUE(client.closedByServer());
    }
}

TEST_F(HttpServerTest, BodyAboveTheLimitGets413) {
    server_.set_body_limit(1024);
    start();
    const std::string big(4096, 'x');
    const std::vector<std::string> requests = {
        Client::requestText("POST", "/api/big", big),
        // Announced length above the limit, body not sent at all: refused from the header.
        "POST /api/big HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000000\r\n\r\n",
        "POST /api/big HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + big +
            "\r\n0\r\n\r\n",
        "POST /api/big HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 4096\r\n\r\n",
    };
    for (const auto& request : requests) {
        Client client(server_.port());
        client.send(request);
        const Response response = client.receive();
        EXPECT_EQ(response.result_int(), 413u) << request.substr(0, 60);
        EXPECT_EQ(response.body(), "413 Payload Too Large");
        EXPECT_TRUE(client.closedByServer());
    }
    Client client(server_.port());
    const std::string fits(1024, 'y');
    EXPECT_EQ(client.request("POST", "/api/ok", fits).body(), "POST ok  " + fits);
}

TEST_F(HttpServerTest, ExpectContinueGets100ThenTheReply) {
    start();
    Client client(server_.port());
    client.send(
        "POST /api/e HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(client.receive().result_int(), 100u);
    client.send("abc");
    EXPECT_EQ(client.receive().body(), "POST e  abc");
}

TEST_F(HttpServerTest, MalformedRequestGets400AndTheServerKeepsServing) {
    start();
    const std::vector<std::string> malformed = {
        "GARBAGE\r\n\r\n",
        "GET /api/x HTTP/9.x\r\n\r\n",
        "GET /api/x HTTP/1.1\r\nNo colon here\r\n\r\n",
        "POST /api/x HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "POST /api/x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
        "GET /api/x HTTP/1.1\r\nX: " + std::string(20000, 'h') + "\r\n\r\n",
        // A Transfer-Encoding that does not end in chunked gives no length to read the body
        // by; taken as bodiless, its body would be served as the next request.
        "POST /api/x HTTP/1.1\r\nTransfer-Encoding: xchunked\r\n\r\nGET /api/smuggled "
        "HTTP/1.1\r\n\r\n",
        "POST /api/x HTTP/1.1\r\nTransfer-Encoding: chunked, identity\r\n\r\nGET /api/smuggled "
        "HTTP/1.1\r\n\r\n",
        "POST /api/x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nGET /api/smuggled HTTP/1.1\r\n\r\n",
    };
    for (const auto& request : malformed) {
        Client client(server_.port());
        client.send(request);
        const Response response = client.receive();
        EXPECT_EQ(response.result_int(), 400u) << request.substr(0, 60);
        EXPECT_EQ(response.body(), "400 Bad Request");
        EXPECT_TRUE(client.closedByServer());
    }
    Client client(server_.port());
    EXPECT_EQ(client.request("GET", "/api/still").body(), "GET still  ");
}

TEST_F(HttpServerTest, PreflightOnARouteGets204WithTheAccessHeaders) {
    server_.set_access_headers(
        {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Allow-Headers", "Content-Type"}});
    start();
    Client client(server_.port());
    for (const char* target : {"/api/Models/m1", "/boom"}) {
        const Response reply = client.request("OPTIONS", target);
        EXPECT_EQ(reply.result_int(), 204u) << target;
        EXPECT_EQ(reply.body(), "");
        EXPECT_EQ(headerOf(reply, "Content-Type"), "<none>");
        EXPECT_EQ(headerOf(reply, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(headerOf(reply, "Access-Control-Allow-Headers"), "Content-Type");
        std::vector<std::string> names;
        for (const auto& field : reply) names.emplace_back(field.name_string());
        const std::vector<std::string> expected = {"Access-Control-Allow-Origin",
                                                   "Access-Control-Allow-Headers"};
        EXPECT_EQ(names, expected);
    }
    const Response elsewhere = client.request("OPTIONS", "/nowhere");
    EXPECT_EQ(elsewhere.result_int(), 404u);
    EXPECT_EQ(headerOf(elsewhere, "Access-Control-Allow-Origin"), "<none>");
    EXPECT_EQ(client.request("GET", "/api/after").body(), "GET after  ");
}

TEST_F(HttpServerTest, AccessHeadersAreSetBeforeStart) {
    start();
    EXPECT_THROW(server_.set_access_headers({}), std::logic_error);
}

// Sends the request on new connections until its reply's status is another than `status`, for
// a generous while: what the server holds changes on its own threads. The last reply.
Response untilStatusIsNot(unsigned short port, const std::string& request, unsigned status) {
    Response reply;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        Client client(port);
        client.send(request);
        reply = client.receive();
    } while (reply.result_int() == status && std::chrono::steady_clock::now() < until);
    return reply;
}

// A client that has sent its request but for the rest of its body: it holds what has arrived,
// once two probes in a row are refused for it. The budget goes to whoever comes first, so a
// probe that comes while the holder's bytes arrive may take the room, and the holder is refused
// instead; a probe sent after that one has been refused finds the room free again. Then another
// holder is sent. Null when no holder is seen within a generous while.
std::unique_ptr<Client> holding(unsigned short port, const std::string& partial,
                                const std::string& probe) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        auto holder = std::make_unique<Client>(port);
        holder->send(partial);
        int refusals = 0;
        while (!holder->hasReplyWaiting() && std::chrono::steady_clock::now() < until) {
            Client client(port);
            client.send(probe);
            refusals = client.receive().result_int() == 503u ? refusals + 1 : 0;
            if (refusals == 2) return holder;
        }
    }
    return nullptr;
}

// Bodies in flight share one budget, which a body takes as its bytes arrive: a body only
// announced takes nothing; a request whose body would go beyond what the others hold gets 503
// and its connection is closed; what a served request, or a client that leaves, held is given
// back.
TEST_F(HttpServerTest, BodiesBeyondTheBudgetGet503) {
    server_.set_body_budget(1000);
    start();
    Client announcer(server_.port());
    announcer.send(
        "POST /api/announced HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n"
        "Content-Length: 1000\r\n\r\n");
    ASSERT_EQ(announcer.receive().result_int(), 100u);
    const std::string fits(900, 'f');
    EXPECT_EQ(Client(server_.port()).request("POST", "/api/fits", fits).body(),
              "POST fits  " + fits);

    // 800 of its 900 bytes sent.
    const std::string body(900, 'b');
    const auto partial = [&body](const std::string& target) {
        return "POST " + target + " HTTP/1.1\r\nHost: h\r\nContent-Length: 900\r\n\r\n" +
               body.substr(0, 800);
    };
    const std::string more = Client::requestText("POST", "/api/more", std::string(300, 'm'));
    const auto holder = holding(server_.port(), partial("/api/held"), more);
    ASSERT_NE(holder, nullptr);
    const std::vector<std::string> refused = {
        more,
        "POST /api/more HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n12c\r\n" +
            std::string(300, 'c') + "\r\n0\r\n\r\n",
    };
    for (const auto& request : refused) {
        Client client(server_.port());
        client.send(request);
        const Response reply = client.receive();
        EXPECT_EQ(reply.result_int(), 503u) << request.substr(0, 60);
        EXPECT_EQ(reply.body(),
                  "503 Service Unavailable : too many request bodies in flight, try again");
        EXPECT_TRUE(client.closedByServer());
    }
    Client small(server_.port());
    EXPECT_EQ(small.request("POST", "/api/small", "tiny").body(), "POST small  tiny");
    holder->send(body.substr(800));
    EXPECT_EQ(holder->receive().body(), "POST held  " + body);
    Client after(server_.port());
    EXPECT_EQ(after.request("POST", "/api/after", body).body(), "POST after  " + body);

    auto leaving = holding(server_.port(), partial("/api/left"), more);
    ASSERT_NE(leaving, nullptr);
    leaving.reset();
    EXPECT_EQ(untilStatusIsNot(server_.port(), more, 503).body(),
              "POST more  " + std::string(300, 'm'));
}

// A request refused while its body arrives gives its room back at once, not when its client
// leaves: the client below reads its 400 and stays, and the connection lingers a long while.
TEST_F(HttpServerTest, ARefusedBodyGivesBackItsRoomAtOnce) {
    using std::chrono::milliseconds;
    server_.set_body_budget(1000);
    server_.set_timeouts({milliseconds(60000), milliseconds(60000), milliseconds(60000)});
    start();
    Client refused(server_.port());
    refused.send("POST /api/bad HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n320\r\n" +
                 std::string(800, 'c') + "\r\nzz\r\n");
    ASSERT_EQ(refused.receive().result_int(), 400u);
    const std::string body(900, 'b');
    EXPECT_EQ(Client(server_.port()).request("POST", "/api/next", body).body(),
              "POST next  " + body);
}

// The lines reported so far, and a wait for the first that holds a text.
class LogLines {
  public:
    HttpLog log() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        };
    }
    // The first line that holds the text; waits for it up to a generous bound.
    std::string waitFor(const std::string& text) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::string found;
        const auto seen = [&] {
            for (const auto& line : lines_) {
                if (line.find(text) != std::string::npos) {
                    found = line;
                    return true;
                }
            }
            return false;
        };
        if (!changed_.wait_for(lock, std::chrono::seconds(30), seen)) {
            std::string all;
            for (const auto& line : lines_) all += "\n  " + line;
            return "<nothing with '" + text + "' among:" + all + ">";
        }
        return found;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// A client that leaves in the middle of a request, and one that resets its connection.
TEST_F(HttpServerTest, FailedIoIsReportedToTheLog) {
    LogLines lines;
    server_.set_log(lines.log());
    start();
    struct Case {
        std::string sent;
        bool reset;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"GET /api/x HTTP/1.1\r\nHo", false, "partial message"},
        {Client::requestText("GET", "/api/x", ""), true, "Connection reset by peer"},
    };
    for (const auto& c : cases) {
        {
            tcp::socket socket(clientIo());
            socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_.port()));
            asio::write(socket, asio::buffer(c.sent));
            if (c.reset) {
                boost::beast::flat_buffer buffer;
                Response reply;
                http::read(socket, buffer, reply);
                // Closing resets (a socket destroyed, rather than closed, drops the option).
                socket.set_option(asio::socket_base::linger(true, 0));
                socket.close();
            }
        }
        const std::string line = lines.waitFor(c.failure);
        EXPECT_EQ(line.find("HTTP 127.0.0.1 port "), 0u) << line;
        EXPECT_NE(line.find(": reading a request: " + c.failure), std::string::npos) << line;
    }
    Client client(server_.port());
    EXPECT_EQ(client.request("GET", "/api/after").body(), "GET after  ");
}

// With short time-outs: a client that sends nothing, sends a request in part, or reads no
// reply is closed once that step is past its time, and the time-out is reported with the step.
TEST_F(HttpServerTest, ConnectionsPastTheirTimeAreClosedAndReported) {
    using std::chrono::milliseconds;
    LogLines lines;
    server_.set_log(lines.log());
    const std::string big(64u << 20, 'x');  // more than the socket buffers take
    server_.GET("/big", [&big](const HttpReq*, HttpResp* response) { response->String(big); });
    server_.set_timeouts({milliseconds(300), milliseconds(300), milliseconds(300)});
    start();
    const std::string timedOut = boost::beast::error_code(boost::beast::error::timeout).message();
    struct Case {
        std::string sent;
        std::string step;
    };
    const std::vector<Case> cases = {
        {"", "reading a request"},
        {"GET /api/x HTTP/1.1\r\nHo", "reading a request"},
        {Client::requestText("GET", "/big", ""), "writing a reply"},
    };
    for (const auto& c : cases) {
        tcp::socket socket(clientIo());
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_.port()));
        const auto began = std::chrono::steady_clock::now();
        asio::write(socket, asio::buffer(c.sent));
        const std::string line =
            lines.waitFor("port " + std::to_string(socket.local_endpoint().port()) + ": " + c.step +
                          ": " + timedOut);
        EXPECT_EQ(line.find("HTTP 127.0.0.1 port "), 0u) << line;
        EXPECT_GE(std::chrono::steady_clock::now() - began, milliseconds(300)) << c.step;
    }
}

// The idle time bounds the wait for each request, not the connection's life.
TEST_F(HttpServerTest, EachRequestOnAConnectionHasTheWholeIdleTime) {
    using std::chrono::milliseconds;
    server_.set_timeouts({milliseconds(400), milliseconds(400), milliseconds(400)});
    start();
    Client client(server_.port());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(client.request("GET", "/api/x").result_int(), 200u) << i;
        std::this_thread::sleep_for(milliseconds(150));
    }
}

// With the server's own time-outs (idle 60 s, send 10 s), a client may take a few seconds: a
// keep-alive connection idle for that long is served again, and a reply that the client takes
// only after that long reaches it whole.
TEST_F(HttpServerTest, TheDefaultTimeOutsGiveClientsSeconds) {
    constexpr auto pause = std::chrono::seconds(3);
    const std::string big(64u << 20, 'x');  // more than the socket buffers take
    server_.GET("/big", [&big](const HttpReq*, HttpResp* response) { response->String(big); });
    start();
    Client client(server_.port());
    EXPECT_EQ(client.request("GET", "/api/first").body(), "GET first  ");
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(client.request("GET", "/api/again").body(), "GET again  ");
    client.send(Client::requestText("GET", "/big", ""));
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(client.receive(big.size()).body().size(), big.size());
    EXPECT_EQ(client.request("GET", "/api/last").body(), "GET last  ");
}

TEST_F(HttpServerTest, StartFailuresGiveTheReason) {
    start();
    struct Case {
        int family;
        std::string host;
        unsigned short port;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {AF_INET, "127.0.0.1", server_.port(), "in use"},
        {AF_INET, "no-such-host.invalid", 0, "cannot resolve host 'no-such-host.invalid'"},
        {AF_INET, "::1", 0, "cannot resolve host '::1'"},  // not an IPv4 address
        {AF_UNIX, "127.0.0.1", 0, "address family 1 is not supported"},
        {AF_INET, "192.0.2.1", 0, "cannot listen on host '192.0.2.1'"},  // not ours
    };
    for (const auto& c : cases) {
        HttpServer other;
        try {
            other.start(c.family, c.host, c.port);
            ADD_FAILURE() << c.host << " started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(other.started());
    }
}

TEST_F(HttpServerTest, LifeCycleMisusesAreRefused) {
    start();
    EXPECT_THROW(server_.start(AF_INET, "127.0.0.1", 0), std::logic_error);
    EXPECT_THROW(server_.GET("/late", echo), std::logic_error);
    EXPECT_THROW(server_.POST("/late", echo), std::logic_error);
}

TEST_F(HttpServerTest, StopIsIdempotentAndTheServerStartsAgain) {
    HttpServer never;
    never.stop();
    never.stop();
    start();
    server_.stop();
    server_.stop();
    server_.GET("/api2/*", echo);  // allowed again while stopped
    start();
    Client client(server_.port());
    EXPECT_EQ(client.request("GET", "/api2/again").body(), "GET again  ");
}

// A program that the process starts (a script's os.execute, say) inherits none of the server's
// sockets: once the server stops, its port is free again while the program still runs.
TEST_F(HttpServerTest, StartedProgramsInheritNoSocketOfTheServer) {
    start();
    const unsigned short port = server_.port();
    // The pipe's end closes on exec: reading it to its end waits until the program runs.
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    close(started[1]);
    char byte;
    while (read(started[0], &byte, 1) > 0) {
    }
    close(started[0]);
    server_.stop();
    HttpServer again;
    EXPECT_NO_THROW(again.start(AF_INET, "127.0.0.1", port));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// The process's sockets on a local port, with whether each closes on exec.
std::vector<bool> closeOnExecOfSocketsOn(unsigned short port) {
    std::vector<bool> flags;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename().string());
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.ss_family != AF_INET ||
            ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port) != port) {
            continue;
        }
        flags.push_back((fcntl(descriptor, F_GETFD) & FD_CLOEXEC) != 0);
    }
    return flags;
}

TEST_F(HttpServerTest, TheListeningAndTheAcceptedSocketsCloseOnExec) {
    start();
    Client client(server_.port());
    ASSERT_EQ(client.request("GET", "/api/x").result_int(), 200u);
    const std::vector<bool> flags = closeOnExecOfSocketsOn(server_.port());
    EXPECT_EQ(flags, std::vector<bool>(2, true));  // the listener and the connection
}

TEST_F(HttpServerTest, ServesIpv6WhenTheHostHasIt) {
    HttpServer server;
    server.GET("/*", echo);
    try {
        server.start(AF_INET6, "::1", 0);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "no IPv6 loopback: " << e.what();
    }
    Client client(server.port(), "::1");
    EXPECT_EQ(client.request("GET", "/six").body(), "GET six  ");
}

// A handler that blocks until released, saying when it has started.
class Gate {
  public:
    void enterAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    void waitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

// A client on a connection that the next I/O thread runs (connections go round the threads),
// so it is served while a handler blocks the thread of the connection before it.
std::unique_ptr<Client> servedElsewhere(const HttpServer& server) {
    auto witness = std::make_unique<Client>(server.port());
    EXPECT_EQ(witness->request("GET", "/echo/w").body(), "GET w  ");
    return witness;
}

TEST(HttpServerStopTest, StopWaitsForARunningHandler) {
    Gate gate;
    std::atomic<bool> handlerDone{false};
    HttpServer server;
    server.GET("/block", [&](const HttpReq*, HttpResp*) {
        gate.enterAndWait();
        handlerDone = true;
    });
    server.GET("/echo/*", echo);
    server.start(AF_INET, "127.0.0.1", 0);
    Client client(server.port());
    client.send(Client::requestText("GET", "/block", ""));
    gate.waitEntered();
    const auto witness = servedElsewhere(server);

    std::atomic<bool> stopped{false};
    bool doneWhenStopped = false;
    std::thread stopper([&] {
        server.stop();
        doneWhenStopped = handlerDone;
        stopped = true;
    });
    // Connections of the other threads close while the handler still runs; stop() has not
    // returned.
    EXPECT_TRUE(witness->closedByServer());
    EXPECT_FALSE(stopped.load());
    gate.release();
    stopper.join();
    EXPECT_TRUE(doneWhenStopped);
    EXPECT_FALSE(server.started());
    client.readToEnd();  // the handler's connection is closed too
}

// While stop() waits for a handler, the handler may still use the server: questions are
// answered, changes are refused, nothing blocks.
TEST(HttpServerStopTest, HandlerMayUseTheServerWhileStopWaits) {
    Gate gate;
    HttpServer server;
    std::atomic<bool> sawStarted{true};
    std::atomic<int> refused{0};
    server.GET("/ask", [&](const HttpReq*, HttpResp*) {
        gate.enterAndWait();
        sawStarted = server.started() || server.port() != 0;
        const std::vector<std::function<void()>> changes = {
            [&] { server.GET("/late", echo); }, [&] { server.POST("/late", echo); },
            [&] { server.start(AF_INET, "127.0.0.1", 0); }, [&] { server.stop(); }};
        for (const auto& change : changes) {
            try {
                change();
            } catch (const std::logic_error&) {
                ++refused;
            }
        }
    });
    server.GET("/echo/*", echo);
    server.start(AF_INET, "127.0.0.1", 0);
    Client client(server.port());
    client.send(Client::requestText("GET", "/ask", ""));
    gate.waitEntered();
    const auto witness = servedElsewhere(server);
    std::thread stopper([&] { server.stop(); });
    EXPECT_TRUE(witness->closedByServer());  // stop() has begun
    gate.release();
    stopper.join();
    EXPECT_FALSE(sawStarted.load());
    EXPECT_EQ(refused.load(), 4);
}

TEST(HttpServerStopTest, HandlerCannotStopTheServer) {
    HttpServer server;
    server.GET("/stop", [&](const HttpReq*, HttpResp* response) {
        try {
            server.stop();
            response->String("stopped");
        } catch (const std::logic_error& e) {
            response->String(e.what());
        }
    });
    server.start(AF_INET, "127.0.0.1", 0);
    Client client(server.port());
    EXPECT_EQ(client.request("GET", "/stop").body(),
              "the HTTP server cannot be stopped from one of its handlers");
    EXPECT_TRUE(server.started());
    EXPECT_EQ(client.request("GET", "/stop").result_int(), 200u);
}

TEST(HttpServerStopTest, DestroyingTheServerClosesIdleConnections) {
    std::vector<std::unique_ptr<Client>> clients;
    {
        HttpServer server;
        server.GET("/*", echo);
        server.start(AF_INET, "127.0.0.1", 0);
        for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<Client>(server.port()));
        EXPECT_EQ(clients[0]->request("GET", "/used").body(), "GET used  ");
        clients[1]->send("GET /half");  // a request that never ends
    }
    for (auto& client : clients) EXPECT_TRUE(client->closedByServer());
}

// The completion of a reply that a handler deferred, handed to the test's thread.
class HeldCompletion {
  public:
    void hold(HttpCompletion completion) {
        std::lock_guard<std::mutex> lock(mutex_);
        completion_.emplace(std::move(completion));
        changed_.notify_all();
    }
    HttpCompletion wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return completion_.has_value(); });
        return *completion_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<HttpCompletion> completion_;
};

constexpr auto _longDeadline = std::chrono::seconds(30);

// Routes that defer: "/held" hands its completion to the test, "/soon" to a thread that
// completes it at once, "/self" completes itself before it returns, "/late" lets its deadline
// fire, "/started" has its deadline find the work started, "/fast" answers at once.
class HttpDeferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_->GET("/held", [this](const HttpReq*, HttpResp* response) {
            response->add_header("X-Before", "kept");
            held_.hold(response->defer(_longDeadline, timedOut()));
        });
        server_->GET("/soon", [this](const HttpReq*, HttpResp* response) {
            const HttpCompletion complete = response->defer(_longDeadline, timedOut());
            std::lock_guard<std::mutex> lock(threadsMutex_);
            threads_.emplace_back([this, complete] {
                const auto completer = std::this_thread::get_id();
                complete([this, completer](HttpResp& r) {
                    r.String(std::this_thread::get_id() == completer ? "on the completer"
                                                                     : "elsewhere");
                    ++fills_;
                });
            });
        });
        server_->GET("/self", [this](const HttpReq*, HttpResp* response) {
            response->defer(_longDeadline,
                            timedOut())([](HttpResp& r) { r.String("completed early"); });
        });
        server_->GET("/late", [this](const HttpReq*, HttpResp* response) {
            held_.hold(response->defer(std::chrono::milliseconds(20), [](HttpResp& r) {
                r.set_status(504);
                r.String("too late");
            }));
        });
        server_->GET("/started", [this](const HttpReq*, HttpResp* response) {
            held_.hold(response->defer(std::chrono::milliseconds(20), timedOut(), [this] {
                ++asked_;
                return true;
            }));
        });
        server_->GET("/fast", [](const HttpReq*, HttpResp* response) { response->String("fast"); });
        server_->start(AF_INET, "127.0.0.1", 0);
    }
    void TearDown() override {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        for (auto& thread : threads_) thread.join();
    }

    HttpFill timedOut() {
        return [](HttpResp& r) { r.String("timed out"); };
    }
    HttpFill counted(const std::string& body) {
        return [this, body](HttpResp& r) {
            r.String(body);
            ++fills_;
        };
    }

    std::unique_ptr<HttpServer> server_ = std::make_unique<HttpServer>();
    HeldCompletion held_;
    std::atomic<int> fills_{0};
    std::atomic<int> asked_{0};  // deadlines of "/started" that came
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

TEST_F(HttpDeferTest, CompletedFromAnotherThreadTheFillRunsOnTheConnectionsThread) {
    Client client(server_->port());
    const Response reply = client.request("GET", "/soon");
    EXPECT_EQ(reply.result_int(), 200u);
    EXPECT_EQ(reply.body(), "elsewhere");
    EXPECT_EQ(fills_.load(), 1);
}

TEST_F(HttpDeferTest, WhatTheHandlerSetIsKeptAndTheFirstCompletionWins) {
    Client client(server_->port());
    client.send(Client::requestText("GET", "/held", ""));
    const HttpCompletion complete = held_.wait();
    std::thread([complete, fill = counted("first")] { complete(fill); }).join();
    const Response reply = client.receive();
    EXPECT_EQ(reply.body(), "first");
    EXPECT_EQ(headerOf(reply, "X-Before"), "kept");
    complete(counted("second"));
    EXPECT_EQ(client.request("GET", "/fast").body(), "fast");
    EXPECT_EQ(fills_.load(), 1);
}

TEST_F(HttpDeferTest, CompletionBeforeTheHandlerReturns) {
    Client client(server_->port());
    EXPECT_EQ(client.request("GET", "/self").body(), "completed early");
    EXPECT_EQ(client.request("GET", "/fast").body(), "fast");
}

TEST_F(HttpDeferTest, DeadlineFillsTheReplyAndALaterCompletionDoesNothing) {
    Client client(server_->port());
    const Response reply = client.request("GET", "/late");
    EXPECT_EQ(reply.result_int(), 504u);
    EXPECT_EQ(reply.body(), "too late");
    held_.wait()(counted("after the deadline"));
    EXPECT_EQ(client.request("GET", "/fast").body(), "fast");
    EXPECT_EQ(fills_.load(), 0);
}

// A deadline that finds the work started leaves the reply to the completion, however late.
TEST_F(HttpDeferTest, ADeadlineThatFindsTheWorkStartedWaitsForItsCompletion) {
    Client client(server_->port());
    client.send(Client::requestText("GET", "/started", ""));
    const HttpCompletion complete = held_.wait();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (asked_.load() == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    complete(counted("done late"));
    EXPECT_EQ(client.receive().body(), "done late");
    EXPECT_EQ(client.request("GET", "/fast").body(), "fast");
    EXPECT_EQ(asked_.load(), 1);
    EXPECT_EQ(fills_.load(), 1);
}

TEST_F(HttpDeferTest, PipelinedRepliesWaitForTheDeferredOne) {
    Client client(server_->port());
    client.send(Client::requestText("GET", "/held", "") + Client::requestText("GET", "/fast", "") +
                Client::requestText("GET", "/self", ""));
    held_.wait()(counted("held"));
    EXPECT_EQ(client.receive().body(), "held");
    EXPECT_EQ(client.receive().body(), "fast");
    EXPECT_EQ(client.receive().body(), "completed early");
}

// The I/O thread of a deferred reply watches for its completion; it serves its other
// connections meanwhile. One connection more than there are I/O threads shares its thread.
TEST_F(HttpDeferTest, WhileAReplyWaitsEveryOtherConnectionIsServed) {
    Client waiting(server_->port());
    waiting.send(Client::requestText("GET", "/held", ""));
    const HttpCompletion complete = held_.wait();
    for (std::size_t i = 0; i < HttpListener::ioThreads; ++i) {
        Client other(server_->port());
        EXPECT_EQ(other.request("GET", "/fast").body(), "fast");
    }
    complete(counted("held"));
    EXPECT_EQ(waiting.receive().body(), "held");
}

TEST_F(HttpDeferTest, FillThatThrowsGets500AndTheConnectionGoesOn) {
    Client client(server_->port());
    client.send(Client::requestText("GET", "/held", ""));
    held_.wait()([](HttpResp&) { throw std::runtime_error("no value"); });
    EXPECT_EQ(client.receive().body(), "500 Internal Server Error : no value");
    EXPECT_EQ(client.request("GET", "/fast").body(), "fast");
}

TEST_F(HttpDeferTest, CompletionAfterTheClientLeftLeavesTheServerServing) {
    {
        Client client(server_->port());
        client.send(Client::requestText("GET", "/held", ""));
        held_.wait();
    }
    held_.wait()(counted("nobody reads this"));
    Client other(server_->port());
    EXPECT_EQ(other.request("GET", "/fast").body(), "fast");
}

// stop() does not wait for deferred replies: their connections close, and completions that
// come later, even after the server is gone, do nothing.
TEST_F(HttpDeferTest, CompletionAfterStopOrDestructionDoesNothing) {
    Client client(server_->port());
    client.send(Client::requestText("GET", "/held", ""));
    const HttpCompletion complete = held_.wait();
    server_->stop();
    EXPECT_TRUE(client.closedByServer());
    complete(counted("after stop"));
    server_->start(AF_INET, "127.0.0.1", 0);
    Client again(server_->port());
    EXPECT_EQ(again.request("GET", "/fast").body(), "fast");
    server_.reset();
    complete(counted("after destruction"));
    EXPECT_EQ(fills_.load(), 0);
}

// An empty line before a request line is ignored also when its CR and LF come apart; a CR
// followed by anything else is malformed.
TEST_F(HttpServerTest, AnEmptyLineBeforeARequestIsIgnoredWhenItsCrAndLfComeApart) {
    start();
    const std::string request = Client::requestText("GET", "/api/x", "");
    const struct {
        const char* after;
        unsigned status;
    } cases[] = {{"\n", 200u}, {"x", 400u}};
    for (const auto& c : cases) {
        Client client(server_.port());
        client.send("\r");
        // Long enough for the server to read the CR alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        client.send(c.after + request);
        EXPECT_EQ(client.receive().result_int(), c.status) << c.after;
    }
}

// A deferred reply keeps its body's room in the budget for bodies in flight until the reply is
// sent, since the work that completes it may keep the body until then: a body beyond what is
// left meanwhile gets 503, and fits once the reply has gone.
TEST_F(HttpServerTest, ADeferredReplyHoldsItsBodysRoomUntilItIsSent) {
    HeldCompletion held;
    server_.POST("/kept", [&held](const HttpReq*, HttpResp* response) {
        held.hold(response->defer(_longDeadline, [](HttpResp& r) { r.String("timed out"); }));
    });
    server_.set_body_budget(1000);
    start();
    Client waiting(server_.port());
    waiting.send(Client::requestText("POST", "/kept", std::string(900, 'k')));
    const HttpCompletion complete = held.wait();
    const std::string more = Client::requestText("POST", "/api/more", std::string(300, 'm'));
    Client refused(server_.port());
    refused.send(more);
    EXPECT_EQ(refused.receive().result_int(), 503u);
    complete([](HttpResp& r) { r.String("done"); });
    EXPECT_EQ(waiting.receive().body(), "done");
    EXPECT_EQ(Client(server_.port()).request("POST", "/api/more", std::string(300, 'm')).body(),
              "POST more  " + std::string(300, 'm'));
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
