/*
 * Tests LuaModel entry points built by a script inside a ModelFixture simulator. The configure
 * hook adds four entry points and the connect hook adds a fifth and executes it at once. Tests
 * look entry points up by name and by position, execute them directly or through the kernel
 * scheduler, and read counters that the Lua functions keep in the model's published state. A
 * failing function is logged with the entry point's path as sender and a traceback, and later
 * executions still run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ModelFixture.h"
#include "Smp/IEntryPoint.h"
#include "Smp/Services/IScheduler.h"
#include "model/LuaModel.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

// "second" does nothing, so executing it leaves runs unchanged. "nothing" has no function, so
// every execution fails. flaky increments failures first and then fails when the count is odd,
// which happens on its first and third runs.
constexpr const char* _script = R"(
model = {
    publish = function(m) m:Publish{ state = { runs = 0, failures = 0, late = 0 } } end,
    configure = function(m)
        m:AddEntryPoint("step", "first", function(o) o.runs = o.runs + 1 end)
        m:AddEntryPoint("step", "second", function(o) end)
        m:AddEntryPoint("nothing", "no function", nil)
        m:AddEntryPoint("flaky", "fails on odd runs", function(o)
            o.failures = o.failures + 1
            if o.failures % 2 == 1 then error("odd run", 0) end
        end)
    end,
    connect = function(m)
        m:AddEntryPoint("late", "added in connect", function(o) o.late = o.late + 1 end)
        m:GetEntryPoint("late"):Execute()
    end,
}
)";

class LuaModelEntryPointTest : public ModelFixture {
  protected:
    // Publish and Configure run in the constructor, so every test sees the four configure entry
    // points. "late" exists only after a test calls Connect.
    LuaModelEntryPointTest() : model_(addModel("ep", _script)) {
        simulator_->Publish();
        simulator_->Configure();
    }

    Smp::Int64 value(const char* field) const {
        // The published state counters are Lua integers, read back through the Int64 member.
        return model_->GetSimpleValue(field).value.int64Value;
    }

    LuaModel* model_;
};

TEST_F(LuaModelEntryPointTest, EntryPointsInTheOrderOfCreation) {
    const Smp::EntryPointCollection* entryPoints = model_->GetEntryPoints();
    const std::vector<std::string> expected = {"step", "step", "nothing", "flaky"};
    // ASSERT keeps the at(i) calls below within range.
    ASSERT_EQ(entryPoints->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entryPoints->at(i)->GetName(), expected[i]);
        EXPECT_EQ(entryPoints->at(i)->GetParent(), static_cast<Smp::IObject*>(model_));
    }
    // The two "step" entries keep separate descriptions; position 1 holds the second one.
    EXPECT_STREQ(entryPoints->at(std::size_t{1})->GetDescription(), "second");
}

TEST_F(LuaModelEntryPointTest, LookUpByName) {
    ASSERT_NE(model_->GetEntryPoint("step"), nullptr);
    EXPECT_STREQ(model_->GetEntryPoint("step")->GetDescription(), "first");
    // Lookup is case sensitive. "late" is absent before Connect, and a null name gives null
    // instead of failing.
    EXPECT_EQ(model_->GetEntryPoint("Step"), nullptr);
    EXPECT_EQ(model_->GetEntryPoint("late"), nullptr);
    EXPECT_EQ(model_->GetEntryPoint(nullptr), nullptr);
}

TEST_F(LuaModelEntryPointTest, AddedAndExecutedFromAScript) {
    simulator_->Connect();
    ASSERT_NE(model_->GetEntryPoint("late"), nullptr);
    // Connect adds "late" as the fifth entry point, and the connect hook executes it once, so late
    // reads 1.
    EXPECT_EQ(model_->GetEntryPoints()->size(), 5u);
    EXPECT_EQ(value("late"), 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(LuaModelEntryPointTest, ExecuteCallsTheFunctionWithTheModelObject) {
    model_->GetEntryPoint("step")->Execute();
    model_->GetEntryPoint("step")->Execute();
    EXPECT_EQ(value("runs"), 2);
    // Position 1 is the second "step", whose function is empty, so runs stays at 2.
    // GetEntryPoint("step") always reaches the first one.
    model_->GetEntryPoints()->at(std::size_t{1})->Execute();
    EXPECT_EQ(value("runs"), 2);
    EXPECT_TRUE(errors().empty());
}

// Each failed execution is logged with the entry point as sender; the next one runs again.
TEST_F(LuaModelEntryPointTest, FailuresAreLoggedAndExecutionGoesOn) {
    const struct {
        const char* entryPoint;
        int executions;
        std::size_t failures;
        const char* text;  // found in the text before the traceback
    } cases[] = {
        {"nothing", 2, 2, "attempt to call a nil value"},
        {"flaky", 3, 2, "odd run"},
    };
    // "nothing" fails on both of its 2 runs. flaky fails on runs 1 and 3 of its 3, so each case
    // logs 2 records. flaky's counter ends at 3.
    for (const auto& c : cases) {
        // Clearing first keeps the previous case's records out of this count.
        recorder_->ClearRecords();
        for (int i = 0; i < c.executions; ++i) {
            model_->GetEntryPoint(c.entryPoint)->Execute();
        }
        const std::vector<kern::LogRecord> logged = errors();
        ASSERT_EQ(logged.size(), c.failures) << c.entryPoint;
        for (const kern::LogRecord& record : logged) {
            EXPECT_EQ(record.sender, std::string("/Models/ep/") + c.entryPoint);
            EXPECT_NE(beforeTraceback(record.message).find(c.text), std::string::npos)
                << record.message;
            EXPECT_TRUE(hasTraceback(record.message)) << record.message;
        }
    }
    EXPECT_EQ(value("failures"), 3);
}

// Scheduled on the kernel's scheduler, the entry point runs on its thread while the
// simulation executes; two logged failures mean it ran at least three times.
TEST_F(LuaModelEntryPointTest, ExecutedByTheScheduler) {
    simulator_->Connect();
    // A Duration counts nanoseconds, so one million is one millisecond.
    const Smp::Duration millisecond = 1000000;
    // The event fires at offset 0 with a one-millisecond period, and a repeat count of -1 keeps it
    // repeating.
    simulator_->GetScheduler()->AddSimulationTimeEvent(model_->GetEntryPoint("flaky"), 0,
                                                       millisecond, -1);
    simulator_->Run();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 5 ms for up to 20 s, until at least two failures have been logged.
    while (errors().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Pauses the simulation before the checks, so the scheduler stops executing flaky while its
    // counter is read.
    simulator_->Hold(true);
    ASSERT_GE(errors().size(), 2u);
    EXPECT_GE(value("failures"), 3);
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
