// Bad input over real connections: malformed HTTP and framing, bodies above the limit, invalid,
// deeply nested and oversized JSON and what such a body costs, hexadecimal images that are too
// short, too long or not hexadecimal, unknown paths and verbs. Each gets its reply and the server
// goes on serving; the tables run while the simulation is held and while it executes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeapUsage.h"
#include "RawConnection.h"
#include "Replies.h"
#include "RestSimulation.h"

namespace {

using reliability::RawConnection;
using resttest::Reply;
using resttest::RestSimulation;

const std::string _prefix = "/api/v1/sim";

std::string post(const std::string& path, const std::string& body) {
    return "POST " + _prefix + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string request(const std::string& method, const std::string& target) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A state command whose Transfer-Encoding is the given one, with a second request as its body.
std::string unframed(const std::string& coding) {
    return "POST " + _prefix +
           "/state HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: " + coding + "\r\n\r\n" +
           request("GET", _prefix + "/state");
}

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

constexpr int _deep = 100000;  // far beyond what a recursive parser's stack takes
const std::string _deepArray = repeated("[", _deep) + repeated("]", _deep);
const std::string _deepObject = repeated("{\"a\":", _deep) + "0" + repeated("}", _deep);

enum class Headers { Access, None };
enum class Connection { KeptOpen, Closed };

struct Case {
    const char* what;
    std::string bytes;
    int status;
    std::string body;  // the exact body
    Headers headers;
    Connection connection;
};

// The HTTP layer's own replies: status line texts, with the access-control headers when the
// request was on a route, as far as it could be read.
const std::string _badRequest = "400 Bad Request";
const std::string _tooLarge = "413 Payload Too Large";
const std::string _notImplemented = "501 Not Implemented";
const std::string _noRoute = "404 Not Found";
const std::string _componentNotFound =
    R"({"errmsg":"404 Not Found : the path '/Models/nothing' does not lead to a component."})";
const std::string _fieldNotFound =
    R"({"errmsg":"404 Not Found : the field 'nothing' does not exist for the component '/Models/m1'."})";
const std::string _notAField =
    R"({"errmsg":"404 Not Found : POST request does not lead to a field."})";

// A state command sent in chunks, with what comes after its last chunk.
std::string chunkedState(const std::string& coding, const std::string& trailer) {
    return "POST " + _prefix +
           "/state HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: " + coding +
           "\r\n\r\n9\r\n{\"id\":99}\r\n0\r\n" + trailer + "\r\n";
}

const Case _cases[] = {
    // Malformed HTTP: 400, and the connection is closed.
    {"garbage", "GARBAGE\r\n\r\n", 400, _badRequest, Headers::None, Connection::Closed},
    {"bad version", "GET /api/v1/sim HTTP/9.9\r\nHost: x\r\n\r\n", 400, _badRequest,
     Headers::Access, Connection::Closed},
    {"header without colon", "GET /api/v1/sim HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400, _badRequest,
     Headers::Access, Connection::Closed},
    {"header without colon outside the prefix", "GET /nothing HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n",
     400, _badRequest, Headers::None, Connection::Closed},
    {"bad content length", "POST /api/v1/sim/state HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400,
     _badRequest, Headers::Access, Connection::Closed},
    {"bad chunk", "POST /api/v1/sim/state HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
     400, _badRequest, Headers::Access, Connection::Closed},
    {"control byte in a header", std::string("GET /api/v1/sim HTTP/1.1\r\nX: a\0b\r\n\r\n", 35),
     400, _badRequest, Headers::Access, Connection::Closed},
    {"header block too large", request("GET", _prefix + "/" + std::string(100000, 'a')), 400,
     _badRequest, Headers::Access, Connection::Closed},
    // A Transfer-Encoding that does not end in chunked: no length to read the body by, so
    // refused, never served as a second request.
    {"transfer coding not chunked", unframed("xchunked"), 400, _badRequest, Headers::Access,
     Connection::Closed},
    {"chunked not last", unframed("chunked, identity"), 400, _badRequest, Headers::Access,
     Connection::Closed},
    {"gzip alone", unframed("gzip"), 400, _badRequest, Headers::Access, Connection::Closed},
    // RFC 9112: a transfer coding the server does not know gets 501; an empty line before a
    // request line is ignored; a trailer beyond what the server reads is answered before the
    // connection ends.
    {"transfer coding beside chunked", chunkedState("gzip, chunked", ""), 501, _notImplemented,
     Headers::Access, Connection::Closed},
    {"empty line before the request line", "\r\n" + request("GET", _prefix + "/Models/nothing"),
     404, _componentNotFound, Headers::Access, Connection::KeptOpen},
    {"chunked trailer too large",
     chunkedState("chunked", "X-Trailer: " + std::string(100000, 't') + "\r\n"), 400, _badRequest,
     Headers::Access, Connection::Closed},
    // Above the body limit: 413 before the body is sent.
    {"declared body too large",
     "POST /api/v1/sim/state HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n", 413, _tooLarge,
     Headers::Access, Connection::Closed},
    {"chunk too large",
     "POST /api/v1/sim/state HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4000001\r\n", 413,
     _tooLarge, Headers::Access, Connection::Closed},
    // Invalid JSON: 422 with the route's text.
    {"state: unterminated", post("/state", "{"), 422, "Invalid json.", Headers::Access,
     Connection::KeptOpen},
    {"field: unterminated", post("/Models/m1/fields/int32", R"({"value":)"), 422,
     "Invalid json found in the body request.", Headers::Access, Connection::KeptOpen},
    {"queue: not JSON", post("/scheduleQueue", "not json"), 422, "Invalid json.", Headers::Access,
     Connection::KeptOpen},
    {"queue: array", post("/scheduleQueue", "[]"), 422, "Invalid entrypoint.", Headers::Access,
     Connection::KeptOpen},
    // Deeply nested JSON, well-formed or not.
    {"state: deep unterminated", post("/state", repeated("[", _deep)), 422, "Invalid json.",
     Headers::Access, Connection::KeptOpen},
    {"state: deep array", post("/state", _deepArray), 422, "Invalid json.", Headers::Access,
     Connection::KeptOpen},
    {"field: deep value", post("/Models/m1/fields/int32", R"({"value":)" + _deepArray + "}"), 422,
     "Invalid json found in the body request.", Headers::Access, Connection::KeptOpen},
    // Shapes beyond what any route reads: refused as the parse meets them, however well-formed.
    {"queue: deep member beside a good request",
     post("/scheduleQueue",
          R"({"entrypoint":"/Models/m1/children/leaf/tick","immediate":true,"x":)" + _deepObject +
              "}"),
     422, "Invalid json.", Headers::Access, Connection::KeptOpen},
    {"queue: object member beside a good request",
     post("/scheduleQueue",
          R"({"entrypoint":"/Models/m1/children/leaf/tick","immediate":true,"x":{}})"),
     422, "Invalid json.", Headers::Access, Connection::KeptOpen},
    {"field: more members than any route reads",
     post("/Models/m1/fields/int32", R"({"value":"2a000000")" + repeated(R"(,"x":0)", 16) + "}"),
     422, "Invalid json found in the body request.", Headers::Access, Connection::KeptOpen},
    {"state: a long flat array", post("/state", "[0" + repeated(",0", 100000) + "]"), 422,
     "Invalid json.", Headers::Access, Connection::KeptOpen},
    // Unknown paths and verbs.
    {"outside the prefix", request("GET", "/nothing"), 404, _noRoute, Headers::None,
     Connection::KeptOpen},
    {"PUT", request("PUT", _prefix), 404, _noRoute, Headers::None, Connection::KeptOpen},
    {"DELETE", request("DELETE", _prefix + "/Models/m1"), 404, _noRoute, Headers::None,
     Connection::KeptOpen},
    {"unknown verb", request("BREW", _prefix), 404, _noRoute, Headers::None, Connection::KeptOpen},
    // A browser's preflight on a route: 204 with the access-control headers.
    {"preflight", request("OPTIONS", _prefix + "/Models/m1/fields/int32"), 204, "", Headers::Access,
     Connection::KeptOpen},
    {"preflight outside the prefix", request("OPTIONS", "/nothing"), 404, _noRoute, Headers::None,
     Connection::KeptOpen},
    {"unknown component", request("GET", _prefix + "/Models/nothing"), 404, _componentNotFound,
     Headers::Access, Connection::KeptOpen},
    {"unknown field", request("GET", _prefix + "/Models/m1/fields/nothing"), 404, _fieldNotFound,
     Headers::Access, Connection::KeptOpen},
    {"POST to no field", post("/Models/m1", R"({"value":"00"})"), 404, _notAField, Headers::Access,
     Connection::KeptOpen},
};

bool hasAccessHeaders(const Reply& reply) {
    return reply.header("Access-Control-Allow-Origin") == "*" &&
           reply.header("Access-Control-Allow-Methods") == "GET, POST";
}

// A hexadecimal image written to int32 (32 before each write), and the reply and the value
// read back: an image with fewer bytes than the field restores is refused and the field keeps
// its value, and so is one with a character that is no hexadecimal digit; otherwise the restore
// reads two digits of either case per byte and drops what it does not consume.
const struct {
    const char* what;
    const char* image;
    int status;
    const char* value;
} _images[] = {
    {"too short", "2a", 422, "32"},
    {"odd length", "2b00000", 422, "32"},
    {"single character", "2", 422, "32"},
    {"empty", "", 200, "32"},
    {"too long", "2c000000ffffffffff", 200, "44"},
    {"not hexadecimal", "zz000000", 422, "32"},
    {"not hexadecimal beyond the field's bytes", "2c000000zz", 422, "32"},
    {"uppercase", "2C000000", 200, "44"},
};

class BadInputTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            simulation_.simulator->Run();
        }
    }
    void TearDown() override {
        if (GetParam()) {
            simulation_.simulator->Hold(true);
        }
    }

    // The server still answers a plain request on a new connection.
    void expectServing(const char* after) {
        EXPECT_EQ(simulation_.get("/state").status, 200) << "after " << after;
    }

    RestSimulation simulation_;
};

TEST_P(BadInputTest, EachGetsItsReplyAndTheServerGoesOn) {
    for (const Case& c : _cases) {
        RawConnection connection(simulation_.port);
        connection.send(c.bytes);
        const Reply reply = connection.receive();
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.body, c.body) << c.what;
        EXPECT_EQ(hasAccessHeaders(reply), c.headers == Headers::Access) << c.what;
        if (c.connection == Connection::Closed) {
            EXPECT_TRUE(connection.closedByServer()) << c.what;
        } else {
            connection.send(request("GET", _prefix + "/state"));
            EXPECT_EQ(connection.receive().status, 200) << "same connection after " << c.what;
        }
        expectServing(c.what);
    }
}

TEST_P(BadInputTest, HexadecimalImagesTooShortTooLongOrNotHexadecimal) {
    for (const auto& c : _images) {
        ASSERT_EQ(simulation_.post("/Models/m1/fields/int32", R"({"value":"20000000"})").status,
                  200);
        const Reply write = simulation_.post("/Models/m1/fields/int32",
                                             std::string(R"({"value":")") + c.image + "\"}");
        EXPECT_EQ(write.status, c.status) << c.what << ": " << write.body;
        EXPECT_EQ(reliability::fieldValue(simulation_.get("/Models/m1/fields/int32")), c.value)
            << c.what;
    }
    expectServing("the images");
}

// A text field's image starts with its length. An image whose length goes beyond its
// characters must be refused, or restore what it holds, and never take the memory the length
// names.
TEST_P(BadInputTest, TextImageWithALengthBeyondItsCharacters) {
    const char* images[] = {
        "000000000001000041",  // 2^40 characters announced, one given
        "ffffffffffffffff",    // 2^64 - 1 announced, none given
    };
    for (const char* image : images) {
        const Reply write = simulation_.post("/Models/m1/fields/string8",
                                             std::string(R"({"value":")") + image + "\"}");
        EXPECT_TRUE(write.status == 200 || write.status == 422) << image << ": " << write.body;
        EXPECT_LE(reliability::fieldValue(simulation_.get("/Models/m1/fields/string8")).size(), 4u);
        expectServing(image);
    }
}

// A body of 57 MiB that only opens arrays, inside the body limit, is refused where it nests,
// with the route's text: the process grows by a small multiple of the body at most, and a
// connection on the same I/O thread waits for the refused body's handling less than the body
// took to arrive (a parse of the whole would hold the thread for seconds).
TEST(BadInputCostTest, ANestedBodyCostsLittleAndHoldsNoThread) {
    RestSimulation simulation;
    const std::size_t size = 57u << 20;
    const std::string head =
        "POST " + _prefix +
        "/state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(size) +
        "\r\n\r\n";
    const std::string allButLast = head + std::string(size - 1, '[');
    RawConnection poster(simulation.port);
    // The I/O threads take connections in turn: one of these shares the poster's thread.
    std::vector<std::unique_ptr<RawConnection>> neighbours;
    for (int i = 0; i < 8; ++i) {
        neighbours.push_back(std::make_unique<RawConnection>(simulation.port));
    }
    const std::string getState = request("GET", _prefix + "/state");
    reliability::HeapPeak heap;
    const auto sending = std::chrono::steady_clock::now();
    poster.send(allButLast);
    const auto sent = std::chrono::steady_clock::now() - sending;
    poster.send("[");
    std::atomic<bool> answered{false};
    Reply refused;
    std::thread receiver([&] {
        refused = poster.receive();
        answered = true;
    });
    std::chrono::steady_clock::duration longest{};
    while (!answered) {
        for (const auto& neighbour : neighbours) {
            const auto sent = std::chrono::steady_clock::now();
            neighbour->send(getState);
            EXPECT_EQ(neighbour->receive().status, 200);
            longest = std::max(longest, std::chrono::steady_clock::now() - sent);
        }
    }
    receiver.join();
    const std::size_t growth = heap.growth();
    const auto milliseconds = [](std::chrono::steady_clock::duration duration) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    };
    ::testing::Test::RecordProperty("heapGrowth", std::to_string(growth));
    ::testing::Test::RecordProperty("longestWaitMs", std::to_string(milliseconds(longest)));
    ::testing::Test::RecordProperty("sendMs", std::to_string(milliseconds(sent)));
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body, "Invalid json.");
    EXPECT_LT(growth, 4 * size) << "the heap grew by " << growth << " bytes";
    EXPECT_LT(longest, sent) << "a neighbour waited " << milliseconds(longest)
                             << " ms, the body took " << milliseconds(sent) << " ms to send";
}

// The largest image a body holds, a text of 30 MiB as 60 MiB of hexadecimal digits, is written
// from where it lies in the parsed body, not from copies of it: the process grows by the body,
// its parsed copy and the field's new text, less than three and a half times the body.
TEST(BadInputCostTest, TheLargestImageIsWrittenWithoutCopies) {
    RestSimulation simulation;
    const std::size_t characters = 30u << 20;
    const std::string body = R"({"value":")" + reliability::littleEndianImage(characters, 8) +
                             repeated("61", static_cast<int>(characters)) + "\"}";
    const std::string write = post("/Models/m1/fields/string8", body);
    RawConnection connection(simulation.port);
    std::size_t growth = 0;
    {
        reliability::HeapPeak heap;
        connection.send(write);
        EXPECT_EQ(connection.receive().status, 200);
        growth = heap.growth();
    }
    ::testing::Test::RecordProperty("heapGrowth", std::to_string(growth));
    EXPECT_LT(growth, 7 * body.size() / 2) << "the heap grew by " << growth << " bytes";
    const std::string text = simulation.model->GetSimpleValue("string8").value.string8Value;
    EXPECT_EQ(text, std::string(characters, 'a'));
}

INSTANTIATE_TEST_SUITE_P(HeldAndExecuting, BadInputTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Executing" : "Held";
                         });

}  // namespace
