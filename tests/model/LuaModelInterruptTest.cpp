#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ModelFixture.h"
#include "Smp/IEntryPoint.h"
#include "Smp/Services/IScheduler.h"
#include "model/LuaModel.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

const std::string _interrupted = "interrupted: the simulator is being destroyed";

// A model whose entry point "spin" removes the marker file, then runs `loop`; its field `done`
// counts the loops that ended.
class LuaModelInterruptTest : public ModelFixture {
  protected:
    explicit LuaModelInterruptTest(const std::string& loop = "while true do end")
        : marker_(writeScript("started", "")),
          model_(addModel("runaway",
                          "model = {\n"
                          "  publish = function(m) m:Publish{ state = { done = 0 } } end,\n"
                          "  configure = function(m)\n"
                          "    m:AddEntryPoint('spin', '', function(o)\n"
                          "      os.remove('" +
                              marker_ +
                              "')\n"
                              "      " +
                              loop +
                              "\n"
                              "      o.done = o.done + 1\n"
                              "    end)\n"
                              "  end }\n")) {
        simulator_->Publish();
        simulator_->Configure();
    }

    // Until the entry point runs: the file system is the only thing the two threads share.
    void awaitStart() const {
        while (std::filesystem::exists(marker_)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs the entry point as the simulation's immediate event, until it has started.
    void runUntilStarted() {
        simulator_->Connect();
        simulator_->GetScheduler()->AddImmediateEvent(model_->GetEntryPoint("spin"));
        simulator_->Run();
        awaitStart();
    }

    std::string marker_;
    LuaModel* model_;
};

class LuaModelLongEntryPointTest : public LuaModelInterruptTest {
  protected:
    LuaModelLongEntryPointTest() : LuaModelInterruptTest("for i = 1, 30000000 do end") {}
};

TEST_F(LuaModelInterruptTest, InterruptEndsARunawayEntryPointOnAnotherThread) {
    Smp::IEntryPoint* spin = model_->GetEntryPoint("spin");
    std::thread runner([spin] { spin->Execute(); });
    awaitStart();
    model_->Interrupt();
    runner.join();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].sender, "/Models/runaway/spin");
    EXPECT_EQ(beforeTraceback(errors()[0].message), _interrupted);
    EXPECT_TRUE(hasTraceback(errors()[0].message));
}

TEST_F(LuaModelInterruptTest, AnInterruptedModelRunsNoLuaCodeAnyMore) {
    model_->Interrupt();
    model_->GetEntryPoint("spin")->Execute();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(beforeTraceback(errors()[0].message), _interrupted);
    EXPECT_TRUE(std::filesystem::exists(marker_));
}

// Destroying the simulator interrupts the entry point that its scheduler runs, and logs it.
TEST_F(LuaModelInterruptTest, DestroyingTheSimulatorEndsARunawayEntryPoint) {
    runUntilStarted();
    ::testing::internal::CaptureStdout();
    simulator_.reset();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("/Models/runaway/spin"), std::string::npos) << log;
    EXPECT_NE(log.find(_interrupted + "\nstack traceback:"), std::string::npos) << log;
}

// Only destruction interrupts: a Hold waits for a long entry point to end by itself.
TEST_F(LuaModelLongEntryPointTest, HoldWaitsForTheEntryPointToEnd) {
    runUntilStarted();
    simulator_->Hold(false);
    EXPECT_EQ(model_->GetSimpleValue("done").value.int64Value, 1);
    EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
