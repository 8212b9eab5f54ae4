// The simulation ends, as the shell's end ends it, while REST clients keep requests in flight:
// state commands that walk the tree (Store, Restore, Run and Hold, Initialise), field reads
// and writes, and recursive documents. The simulator first stops what reaches it from outside,
// then takes the tree apart: nothing crashes, and every request gets its reply or sees its
// connection closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Clients.h"
#include "RestSimulation.h"
#include "StateFiles.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// How long the clients load the simulation before it ends.
constexpr auto _load = std::chrono::seconds(1);
constexpr int _commandClients = 8;

// The state commands that a case's clients post in turn.
struct EndCase {
    const char* name;
    std::vector<const char*> commands;
};

const EndCase _endCases[] = {
    {"Store", {R"({"id":5,"filename":"end.state"})"}},
    {"Restore", {R"({"id":6,"filename":"end.state"})"}},
    {"RunAndHold", {R"({"id":4})", R"({"id":3})"}},
    {"Initialise", {R"({"id":2})"}},
};

// A client's step: sends the bodies to the path in turn, one request per connection;
// `answered` says which replies are right. Once `ending` is set a request may fail in any way.
auto requests(unsigned short port, const std::string& method, const std::string& path,
              const std::vector<std::string>& bodies, bool (*answered)(const Reply&),
              const std::atomic<bool>& ending) {
    return [=, &ending, next = std::size_t{0}]() mutable -> std::string {
        const std::string& body = bodies[next++ % bodies.size()];
        std::string fault;
        try {
            const Reply reply = resttest::request(port, method, path, body);
            if (!answered(reply)) {
                fault = method + " " + path + " " + body + " answered " +
                        std::to_string(reply.status) + ": " + reply.body;
            }
        } catch (const std::exception& error) {
            fault = method + " " + path + " " + body + " failed: " + error.what();
        }
        return ending ? "" : fault;
    };
}

// A state command answers 200, 422 when the simulator refuses it in its state, or 504 when it
// waited too long for its turn.
bool commandAnswered(const Reply& reply) {
    return reply.status == 200 || reply.status == 422 || reply.status == 504;
}

bool documentAnswered(const Reply& reply) {
    return reply.status == 200 || reply.status == 504;
}

class ShutdownTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ShutdownTest, TheSimulationEndsWhileRequestsAreInFlight) {
    const reliability::StateFiles files;
    auto simulation = std::make_unique<RestSimulation>();
    // Initialise has work to do: the model's step.
    simulation->simulator->AddInitEntryPoint(RestSimulation::entryPoint(simulation->model, "step"));
    ASSERT_EQ(simulation->post("/state", R"({"id":5,"filename":"end.state"})").status, 200);
    const std::string prefix = simulation->prefix;
    const unsigned short port = simulation->port;
    std::atomic<bool> ending{false};
    reliability::Clients clients;
    const std::vector<std::string> commands(GetParam().commands.begin(), GetParam().commands.end());
    for (int i = 0; i < _commandClients; ++i) {
        clients.add(requests(port, "POST", prefix + "/state", commands, &commandAnswered, ending));
    }
    clients.add(requests(port, "POST", prefix + "/Models/m1/fields/int32",
                         {R"({"value":"2a000000"})"}, &documentAnswered, ending));
    clients.add(requests(port, "GET", prefix + "?recursive=true", {""}, &documentAnswered, ending));
    clients.add(requests(port, "GET", prefix + "/Models/m1/children/leaf", {""}, &documentAnswered,
                         ending));
    std::this_thread::sleep_for(_load);
    ending = true;
    simulation.reset();
    EXPECT_EQ(clients.stop(), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, ShutdownTest, ::testing::ValuesIn(_endCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
