// The simulation ends, as the shell's end ends it, while REST clients keep requests in flight:
// state commands that walk the tree (Store, Restore, Run and Hold, Initialise), field reads
// and writes, and recursive documents. The simulator first stops what reaches it from outside,
// then takes the tree apart: nothing crashes, and every request gets its reply or sees its
// connection closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RestSimulation.h"
#include "StateFiles.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// How long the clients load the simulation before it ends.
constexpr auto load = std::chrono::seconds(1);
constexpr int commandClients = 8;

// The state commands that a case's clients post in turn.
struct EndCase {
    const char* name;
    std::vector<const char*> commands;
};

const EndCase endCases[] = {
    {"Store", {R"({"id":5,"filename":"end.state"})"}},
    {"Restore", {R"({"id":6,"filename":"end.state"})"}},
    {"RunAndHold", {R"({"id":4})", R"({"id":3})"}},
    {"Initialise", {R"({"id":2})"}},
};

// Clients that send requests until the server is gone. A request may fail in any way once
// the simulation ends; before, every reply is one of those the route gives.
class Clients {
  public:
    explicit Clients(unsigned short port) : port(port) {}
    ~Clients() { join(); }

    // Posts the bodies to the path in turn; `answered` says which replies are right.
    void add(const std::string& method, const std::string& path,
             const std::vector<std::string>& bodies, bool (*answered)(const Reply&)) {
        threads.emplace_back([this, method, path, bodies, answered] {
            for (std::size_t i = 0; !ended; ++i) {
                try {
                    const Reply reply =
                        resttest::request(port, method, path, bodies[i % bodies.size()]);
                    if (!answered(reply) && !ending) {
                        ++wrong;
                    }
                } catch (const std::exception&) {
                    if (!ending) {
                        ++wrong;
                    }
                }
            }
        });
    }
    // From now on the server may go.
    void end() { ending = true; }
    void join() {
        ended = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    }

    std::atomic<int> wrong{0};

  private:
    const unsigned short port;
    std::atomic<bool> ending{false};
    std::atomic<bool> ended{false};
    std::vector<std::thread> threads;
};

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
    Clients clients(simulation->port);
    const std::vector<std::string> commands(GetParam().commands.begin(), GetParam().commands.end());
    for (int i = 0; i < commandClients; ++i) {
        clients.add("POST", prefix + "/state", commands, &commandAnswered);
    }
    clients.add("POST", prefix + "/Models/m1/fields/int32", {R"({"value":"2a000000"})"},
                &documentAnswered);
    clients.add("GET", prefix + "?recursive=true", {""}, &documentAnswered);
    clients.add("GET", prefix + "/Models/m1/children/leaf", {""}, &documentAnswered);
    std::this_thread::sleep_for(load);
    clients.end();
    simulation.reset();
    clients.join();
    EXPECT_EQ(clients.wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, ShutdownTest, ::testing::ValuesIn(endCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
