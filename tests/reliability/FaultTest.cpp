// Faults around the REST service: clients that leave while their request waits for the
// scheduler, Hold while reads wait, the service destroyed with connections open, announced and
// unfinished bodies against the server's budget, and a port that another program holds. Each case
// ends in bounded time and leaves the simulation sound.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "RawConnection.h"
#include "Replies.h"
#include "RestSimulation.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IScheduler.h"
#include "corvanite/kern/Kernel.h"

namespace {

using reliability::Gate;
using reliability::RawConnection;
using resttest::Reply;
using resttest::RestSimulation;

const std::string _fieldPrefix = "/api/v1/sim/Models/m1/fields/";
const char* const _timeoutMessage = "The simulation did not serve the field in time.";
// Long enough for a request sent on loopback to reach its handler; correctness never depends
// on it, only how much of the path the test exercises.
constexpr auto _settle = std::chrono::milliseconds(300);

std::string rawGet(const std::string& field) {
    return "GET " + _fieldPrefix + field + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string rawPost(const std::string& field, const std::string& image) {
    const std::string body = R"({"value":")" + image + R"("})";
    return "POST " + _fieldPrefix + field +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Holds the scheduler's thread in the gate while the simulation executes.
void holdScheduler(RestSimulation& simulation, Gate& gate) {
    simulation.simulator->Run();
    simulation.simulator->GetScheduler()->AddImmediateEvent(&gate);
    ASSERT_TRUE(gate.awaitEntered());
}

// Reads a field until it shows the value, for a bounded time; the last value read.
std::string awaitValue(const RestSimulation& simulation, const std::string& field,
                       const std::string& value) {
    std::string read;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        read = reliability::fieldValue(simulation.get("/Models/m1/fields/" + field));
        if (read == value) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return read;
}

// The read and the write of clients that are gone still run; the server goes on serving.
TEST(FaultTest, ClientsLeaveWhileTheirRequestsWaitForTheScheduler) {
    Gate gate;
    RestSimulation simulation;
    holdScheduler(simulation, gate);
    {
        RawConnection reader(simulation.port);
        RawConnection writer(simulation.port);
        reader.send(rawGet("int32"));
        writer.send(rawPost("int32", "2a000000"));
        std::this_thread::sleep_for(_settle);
    }  // both close here, their requests still waiting
    gate.open();
    EXPECT_EQ(awaitValue(simulation, "int32", "42"), "42");
    EXPECT_EQ(simulation.get("/state").status, 200);
    simulation.simulator->Hold(true);
}

// Hold, posted by a client, while reads wait for the scheduler: every read is answered, with
// the value or with the time-out, and reads after the Hold run directly.
TEST(FaultTest, HoldWhileReadsArePending) {
    const struct {
        const char* field;
        const char* value;
    } reads[] = {{"int32", "32"},
                 {"string8", "text"},
                 {"bool", "true"},
                 {"struct", "07000000000000000000d03f"}};
    Gate gate;
    RestSimulation simulation;
    holdScheduler(simulation, gate);
    std::vector<Reply> replies(std::size(reads));
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        readers.emplace_back([&, i] {
            replies[i] = simulation.get(std::string("/Models/m1/fields/") + reads[i].field);
        });
    }
    std::this_thread::sleep_for(_settle);
    Reply hold;
    std::thread holder([&] { hold = simulation.post("/state", R"({"id":3})"); });
    std::this_thread::sleep_for(_settle);
    gate.open();
    holder.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(hold.status, 200) << hold.body;
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        const Reply& reply = replies[i];
        if (reply.status == 200) {
            EXPECT_EQ(reliability::fieldValue(reply), reads[i].value) << reads[i].field;
        } else {
            EXPECT_EQ(reply.status, 504) << reads[i].field << ": " << reply.body;
            EXPECT_EQ(reply.body, _timeoutMessage);
        }
    }
    EXPECT_EQ(simulation.simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
    EXPECT_EQ(reliability::fieldValue(simulation.get("/Models/m1/fields/int32")), "32");
}

// Destroying the service closes idle keep-alive connections, connections in the middle of a
// request, and the connection of a request that waits for the scheduler.
TEST(FaultTest, ServiceDestroyedWithConnectionsOpen) {
    Gate gate;
    auto simulation = std::make_unique<RestSimulation>();
    const unsigned short port = simulation->port;
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 4; ++i) {  // idle after one answered request
        open.push_back(std::make_unique<RawConnection>(port));
        open.back()->send("GET /api/v1/sim/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(open.back()->receive().status, 200);
    }
    const char* partial[] = {
        "GET /api/v1/sim HTTP/1.1\r\nHo",  // header cut short
        "POST /api/v1/sim/state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"id\"",
    };
    for (const char* bytes : partial) {
        open.push_back(std::make_unique<RawConnection>(port));
        open.back()->send(bytes);
    }
    holdScheduler(*simulation, gate);
    auto waiting = std::make_unique<RawConnection>(port);
    waiting->send(rawGet("int32"));
    std::this_thread::sleep_for(_settle);

    // The kernel waits for its scheduler's thread when it goes: let the gate go meanwhile.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(_settle);
        gate.open();
    });
    simulation.reset();
    opener.join();
    for (const auto& connection : open) {
        EXPECT_TRUE(connection->closedByServer());
    }
    // The waiting request was answered before its connection went, or its connection closed.
    try {
        const Reply reply = waiting->receive();
        EXPECT_TRUE(reply.status == 200 || reply.status == 504) << reply.status << reply.body;
    } catch (const boost::system::system_error&) {
        SUCCEED();
    }
}

// The announcement of a body, of the body limit, on a connection of its own; answered 100
// Continue once the server has its header.
std::unique_ptr<RawConnection> announceLargestBody(unsigned short port) {
    auto connection = std::make_unique<RawConnection>(port);
    connection->send("POST " + _fieldPrefix +
                     "int32 HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                     "Content-Length: 67108864\r\n\r\n");
    return connection;
}

// Bodies that clients announce and then do not send, or only begin, take from the server's
// budget for bodies in flight only what has arrived: other clients' posts, a Hold among them,
// are served. Four such bodies charged at their length would take the whole budget.
TEST(FaultTest, AnnouncedBodiesTakeNothingFromOthers) {
    // Made first, so they go last: the service ends them when it goes.
    std::vector<std::unique_ptr<RawConnection>> announcers;
    RestSimulation simulation;
    simulation.simulator->Run();
    for (int i = 0; i < 8; ++i) {
        announcers.push_back(announceLargestBody(simulation.port));
        ASSERT_EQ(announcers.back()->receive().status, 100);
        if (i % 2 == 1) {
            announcers.back()->send(R"({"value":")");
        }
    }
    const Reply hold = simulation.post("/state", R"({"id":3})");
    EXPECT_EQ(hold.status, 200) << hold.body;
    EXPECT_EQ(simulation.simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

// Bodies that have arrived but for their last bytes hold the server's one budget for bodies in
// flight (256 MiB): a request beyond it gets 503 and its connection is closed, others are
// still served, and the budget comes back once those bodies are done.
TEST(FaultTest, UnfinishedBodiesBeyondTheBudget) {
    RestSimulation simulation;
    const std::string nearlyAll(67108864 - 1024, ' ');
    const std::string rest(1024, ' ');
    std::vector<std::unique_ptr<RawConnection>> holders;
    for (int i = 0; i < 4; ++i) {
        holders.push_back(announceLargestBody(simulation.port));
        ASSERT_EQ(holders.back()->receive().status, 100);
        holders.back()->send(nearlyAll);
    }
    // Larger than what the holders left of the budget however it is counted.
    const std::string image = "2a000000" + std::string(8192, '0');
    const std::string beyond = rawPost("int32", image);
    Reply refused;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         refused.status != 503 && std::chrono::steady_clock::now() < until;) {
        RawConnection connection(simulation.port);
        connection.send(beyond);
        refused = connection.receive();
        if (refused.status == 503) {
            EXPECT_TRUE(connection.closedByServer());
        }
    }
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body,
              "503 Service Unavailable : too many request bodies in flight, try again");
    EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), "*");  // a page can read why
    EXPECT_EQ(simulation.get("/state").status, 200);

    // Bodies of blanks are no JSON: each is answered, and gives back what it held.
    for (const auto& holder : holders) {
        holder->send(rest);
        EXPECT_EQ(holder->receive().status, 422);
    }
    EXPECT_EQ(simulation.post("/Models/m1/fields/int32", R"({"value":")" + image + R"("})").status,
              200);
    EXPECT_EQ(reliability::fieldValue(simulation.get("/Models/m1/fields/int32")), "42");
}

// A port that another program listens on: the service logs that its server cannot start, and
// the simulation runs without it.
TEST(FaultTest, PortAlreadyInUse) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor other(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = other.local_endpoint().port();
    RestSimulation simulation("corvanite_kern", {2, "127.0.0.1", port});

    auto* recorder =
        dynamic_cast<corvanite::kern::ILogRecorder*>(simulation.simulator->GetLogger());
    ASSERT_NE(recorder, nullptr);
    const std::string expected =
        "Can't start the HTTP server on 127.0.0.1:" + std::to_string(port) + ": ";
    int logged = 0;
    for (const corvanite::kern::LogRecord& record : recorder->GetRecords()) {
        logged += record.kind == Smp::Services::ILogger::LMK_Error &&
                  record.message.rfind(expected, 0) == 0;
    }
    EXPECT_EQ(logged, 1);

    simulation.simulator->GetScheduler()->AddSimulationTimeEvent(
        RestSimulation::entryPoint(simulation.model, "step"), 0, 1000000, 5);
    simulation.simulator->Initialise();
    // The field is read only while the simulation is held: its steps run on the scheduler.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        simulation.simulator->Run();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        simulation.simulator->Hold(true);
    } while (simulation.model->GetSimpleValue("int32").value.int32Value < 38 &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(simulation.model->GetSimpleValue("int32").value.int32Value, 38);
    EXPECT_EQ(simulation.simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
    // The other program keeps its port.
    RawConnection toOther(port);
    boost::asio::ip::tcp::socket accepted(io);
    other.accept(accepted);
    EXPECT_TRUE(accepted.is_open());
}

}  // namespace
