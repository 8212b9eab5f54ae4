// REST clients and the simulator's own thread: requests that wait for a scheduler held up by
// a long entry point delay only themselves; the requests that need no scheduler never wait
// for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "RestSimulation.h"
#include "Smp/Services/IScheduler.h"

namespace {

using reliability::Gate;
using resttest::Reply;
using resttest::RestSimulation;

// Long enough for requests sent on loopback to reach their handlers; correctness never
// depends on it, only how much of the path the test exercises.
constexpr auto settle = std::chrono::milliseconds(300);

// Holds the scheduler's thread in the gate while the simulation executes.
void holdScheduler(RestSimulation& simulation, Gate& gate) {
    simulation.simulator->Run();
    simulation.simulator->GetScheduler()->AddImmediateEvent(&gate);
    ASSERT_TRUE(gate.awaitEntered());
}

TEST(OutsideAccessTest, StateAnswersWhileFieldReadsWaitForTheScheduler) {
    Gate gate;
    RestSimulation simulation;
    holdScheduler(simulation, gate);
    std::atomic<int> answered{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 40; ++reader) {
        readers.emplace_back([&simulation, &answered] {
            const Reply reply = simulation.get("/Models/m1/fields/int32");
            answered +=
                reply.status == 200 && reply.body.find("\"value\":\"32\"") != std::string::npos ? 1
                                                                                                : 0;
        });
    }
    std::this_thread::sleep_for(settle);
    const Reply state = simulation.get("/state");
    EXPECT_EQ(state.status, 200);
    EXPECT_TRUE(gate.holds()) << "the state waited for the scheduler";
    EXPECT_EQ(answered.load(), 0);
    gate.open();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(answered.load(), 40);
    simulation.simulator->Hold(true);
}

}  // namespace
