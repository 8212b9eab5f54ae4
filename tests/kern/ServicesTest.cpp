/*
 * Checks the kernel's standard services through the simulator. For the logger, it covers the
 * printed line and stored record for each sender and message kind, and the cap on stored records.
 * It also covers the time keeper's derived times and range checks, the event manager's standard
 * ids and subscriber calls, and the link registry's counting. Each test reads a service straight
 * from the simulator and drives it with values whose results it can work out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "KernelFixture.h"
#include "Smp/Services/ILinkRegistry.h"
#include "Smp/Services/InvalidEventTime.h"

namespace kerntest {
namespace {

using ServicesTest = KernelFixture;

TEST_F(ServicesTest, LoggerWritesOneLinePerMessageAndRecordsIt) {
    loadPackage();
    Smp::IModel* m1 = addModel("testpkg::AllKinds", "m1");
    // Namesakes: a second model "m1", and two children "c" of one composite.
    Smp::IModel* namesake = addModel("testpkg::Leaf", "m1");
    // children[] holds two Leafs, both named "c", in the same container; together with the second
    // model "m1", they show that namesakes log the same path.
    Smp::IComponent* children[2] = {};
    for (Smp::IComponent*& child : children) {
        child = create("testpkg::Leaf", "c", dynamic_cast<Smp::IComposite*>(m1));
        m1->AddChild("children", child);
    }
    simulator_->Publish();
    struct Case {
        const Smp::IObject* sender;
        Smp::Services::LogMessageKind kind;
        const char* line;
        const char* path;
    };
    // Each printed line is the time, the kind name and the sender path, then the message. Kinds 0
    // to 4 print as Information, Event, Warning, Error and Debug, an unknown kind such as 9 prints
    // as its number, and a null sender gives an empty path.
    const std::vector<Case> cases = {
        {simulator_.get(), 0, "0 Information /: message\n", "/"},
        {field("/Models/m1/int32"), 1, "0 Event /Models/m1/int32: message\n", "/Models/m1/int32"},
        {simulator_->GetScheduler(), 2, "0 Warning /Services/Scheduler: message\n",
         "/Services/Scheduler"},
        {nullptr, 3, "0 Error : message\n", ""},
        {entryPoint("/Models/m1/step"), 4, "0 Debug /Models/m1/step: message\n", "/Models/m1/step"},
        {nullptr, 9, "0 9 : message\n", ""},
        {namesake, 0, "0 Information /Models/m1: message\n", "/Models/m1"},
        {children[0], 0, "0 Information /Models/m1/children/c: message\n", "/Models/m1/children/c"},
        {children[1], 0, "0 Information /Models/m1/children/c: message\n", "/Models/m1/children/c"},
    };
    auto* recorder = dynamic_cast<corvanite::kern::ILogRecorder*>(simulator_->GetLogger());
    ASSERT_NE(recorder, nullptr);
    for (const Case& c : cases) {
        // Records are cleared each round, so the one logged here is the only one.
        recorder->ClearRecords();
        ::testing::internal::CaptureStdout();
        simulator_->GetLogger()->Log(c.sender, "message", c.kind);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
        const auto records = recorder->GetRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].sender, c.path);
        EXPECT_EQ(records[0].message, "message");
        EXPECT_EQ(records[0].kind, c.kind);
    }
    // QueryLogMessageKind maps a kind name back to its number, and gives -1 for a name it does not
    // know.
    EXPECT_EQ(simulator_->GetLogger()->QueryLogMessageKind("Warning"), 2);
    EXPECT_EQ(simulator_->GetLogger()->QueryLogMessageKind("Other"), -1);
}

TEST_F(ServicesTest, LoggerKeepsTheNewestRecords) {
    const std::size_t limit = corvanite::kern::_logRecordLimit;
    constexpr std::size_t extra = 5;
    ::testing::internal::CaptureStdout();
    // limit + extra messages "0", "1", ... are logged, with stdout captured only to keep them out
    // of the test output. The oldest are dropped, so with 5 extra the records run from "5" to
    // limit + 4.
    for (std::size_t i = 0; i < limit + extra; ++i) {
        simulator_->GetLogger()->Log(simulator_.get(), std::to_string(i).c_str(), 0);
    }
    ::testing::internal::GetCapturedStdout();
    const auto records = logRecords();
    ASSERT_EQ(records.size(), limit);
    EXPECT_EQ(records.front().message, std::to_string(extra));
    EXPECT_EQ(records.back().message, std::to_string(limit + extra - 1));
}

TEST_F(ServicesTest, TimeKeeperDerivesItsTimesFromSimulationTime) {
    Smp::Services::ITimeKeeper* clock = simulator_->GetTimeKeeper();
    EXPECT_EQ(clock->GetSimulationTime(), 0);
    clock->SetEpochTime(1000);
    clock->SetMissionStartTime(-5);
    EXPECT_EQ(clock->GetEpochTime(), 1000);
    EXPECT_EQ(clock->GetMissionStartTime(), -5);
    // Mission time is simulation time less mission start: 0 - (-5) = 5.
    EXPECT_EQ(clock->GetMissionTime(), 5);
    EXPECT_GT(clock->GetZuluTime(), 1700000000000000000LL);

    simulator_->Connect();
    ASSERT_TRUE(runUntil([clock] { return clock->GetSimulationTime() > 0; }));
    const Smp::Duration held = clock->GetSimulationTime();
    EXPECT_EQ(clock->GetSimulationTime(), held);  // stands still while not executing
    // The epoch set at simulation time 0 moves with simulation time, so it now reads 1000 + held,
    // and the mission time reads held + 5.
    EXPECT_EQ(clock->GetEpochTime(), 1000 + held);
    EXPECT_EQ(clock->GetMissionTime(), held + 5);
}

// A time that the epoch or mission time cannot follow from the current simulation time is
// refused and changes nothing; one that they follow now but would leave their range as time
// passes gives times held at the end of the range, never wrapped.
TEST_F(ServicesTest, TimeKeeperRefusesTimesBeyondItsRange) {
    constexpr Smp::DateTime latest = std::numeric_limits<Smp::DateTime>::max();
    constexpr Smp::DateTime earliest = std::numeric_limits<Smp::DateTime>::min();
    Smp::Services::ITimeKeeper* clock = simulator_->GetTimeKeeper();
    simulator_->Connect();
    ASSERT_TRUE(runUntil([clock] { return clock->GetSimulationTime() > 0; }));
    const Smp::Duration now = clock->GetSimulationTime();
    // Both times are set as of now, so right after this the epoch reads 1000 and the mission time
    // reads now - 5.
    clock->SetEpochTime(1000);
    clock->SetMissionStartTime(5);
    const struct {
        std::function<void()> set;
        Smp::DateTime time;
        const char* message;
    } refused[] = {
        {[clock] { clock->SetEpochTime(earliest); }, earliest,
         "cannot set the epoch time to -9223372036854775808 ns at simulation time "},
        {[clock] { clock->SetMissionStartTime(earliest); }, earliest,
         "cannot set the mission start time to -9223372036854775808 ns at simulation time "},
    };
    // Each refused set must throw InvalidEventTime with a message that starts with the given text
    // and carries the current simulation time and the refused value. It must also leave both times
    // as they were.
    for (const auto& c : refused) {
        try {
            c.set();
            ADD_FAILURE() << "not refused: " << c.message;
        } catch (const Smp::Services::InvalidEventTime& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            EXPECT_EQ(e.GetCurrentTime(), now);
            EXPECT_EQ(e.GetDelay(), c.time);
        }
        EXPECT_EQ(clock->GetEpochTime(), 1000);
        EXPECT_EQ(clock->GetMissionStartTime(), 5);
        EXPECT_EQ(clock->GetMissionTime(), now - 5);
    }
    // Both read latest at once: the epoch is set to latest, and the mission time is now - (now -
    // latest) = latest.
    clock->SetEpochTime(latest);
    clock->SetMissionStartTime(now - latest);
    EXPECT_EQ(clock->GetEpochTime(), latest);
    EXPECT_EQ(clock->GetMissionTime(), latest);
    ASSERT_TRUE(runUntil([clock, now] { return clock->GetSimulationTime() > now; }));
    EXPECT_EQ(clock->GetEpochTime(), latest);
    EXPECT_EQ(clock->GetMissionTime(), latest);
}

TEST_F(ServicesTest, EventManagerKnowsTheStandardEvents) {
    const std::vector<std::pair<const char*, Smp::Services::EventId>> cases = {
        {"SMP_LeaveConnecting", 1}, {"SMP_EnterInitialising", 2}, {"SMP_LeaveInitialising", 3},
        {"SMP_EnterStandby", 4},    {"SMP_LeaveStandby", 5},      {"SMP_EnterExecuting", 6},
        {"SMP_LeaveExecuting", 7},  {"SMP_EnterStoring", 8},      {"SMP_LeaveStoring", 9},
        {"SMP_EnterRestoring", 10}, {"SMP_LeaveRestoring", 11},   {"SMP_EnterExiting", 12},
        {"SMP_EnterAborting", 13},  {"SMP_Unknown", -1},          {"", -1},
    };
    // Lifecycle events have ids 1 to 13; an unknown or empty name gives -1.
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(simulator_->GetEventManager()->QueryEventId(name), id) << name;
    }
}

TEST_F(ServicesTest, EventManagerRunsSubscribersOnTheCallingThread) {
    std::vector<std::string> calls;
    FunctionEntryPoint first("first", [&] { calls.push_back("first"); });
    FunctionEntryPoint failing("failing", [] { throw std::runtime_error("boom"); });
    FunctionEntryPoint second("second", [&] { calls.push_back("second"); });
    auto* events = simulator_->GetEventManager();
    events->Subscribe(50, &first);
    events->Subscribe(50, &failing);
    events->Subscribe(50, &second);
    // Subscribers run in subscription order; the throwing one is logged and does not keep second
    // from running.
    events->Emit(50, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    events->Unsubscribe(50, &first);
    events->Emit(50, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
    // The failure is logged as "Entry point <name> failed: <what>".
    EXPECT_EQ(logRecords().back().message, "Entry point failing failed: boom");
    EXPECT_THROW(events->Subscribe(50, nullptr), std::invalid_argument);
}

TEST_F(ServicesTest, LinkRegistryCountsLinks) {
    loadPackage();
    Smp::IComponent* a = addModel("testpkg::Leaf", "a");
    Smp::IComponent* b = addModel("testpkg::Leaf", "b");
    auto* links = simulator_->GetLinkRegistry();
    EXPECT_FALSE(links->HasLink(a, b));
    links->AddLink(a, b);
    // Links are counted: after two AddLink calls one RemoveLink still leaves a link, and only the
    // second removes it. A link from a to b says nothing about a link from b to a.
    links->AddLink(a, b);
    EXPECT_TRUE(links->HasLink(a, b));
    EXPECT_FALSE(links->HasLink(b, a));
    links->RemoveLink(a, b);
    EXPECT_TRUE(links->HasLink(a, b));
    links->RemoveLink(a, b);
    EXPECT_FALSE(links->HasLink(a, b));
    EXPECT_THROW(links->AddLink(nullptr, b), std::invalid_argument);
}

}  // namespace
}  // namespace kerntest
