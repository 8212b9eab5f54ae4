/*
 * Checks the scheduler of a connected simulator. Time events run in time order, and at equal times
 * in the order they were added. The tests cover cycle and repeat counts, cyclic events that run
 * until removed, and that nothing runs outside Run. They also cover immediate events posted from
 * several threads, the current event id, rejected arguments, a failing entry point, events started
 * and stopped by emitted events, and a plain kernel without the extension interfaces. recording()
 * makes an entry point that adds its name to executed_, so each test compares the recorded names
 * with the expected order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KernelFixture.h"
#include "Recorder.h"
#include "tarnkit/smpext/IObservableScheduler.h"
#include "tarnkit/smpext/ISchedulerOnEvent.h"

namespace kerntest {
namespace {

// Durations are in nanoseconds, so this is one millisecond.
constexpr Smp::Duration _ms = 1000000;

class SchedulerTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        // Connected in SetUp, so the scheduler is in place before any test adds events.
        simulator_->Connect();
        scheduler_ = simulator_->GetScheduler();
    }
    // An entry point that records its name.
    FunctionEntryPoint* recording(const std::string& name) {
        entries_.push_back(std::make_unique<FunctionEntryPoint>(
            name.c_str(), [this, name] { executed_.add(name); }));
        return entries_.back().get();
    }
    void TearDown() override {
        // The simulator is destroyed before the entry points it was given are freed.
        simulator_.reset();
        entries_.clear();
    }

    Smp::Services::IScheduler* scheduler_ = nullptr;
    Recorder executed_;
    std::vector<std::unique_ptr<FunctionEntryPoint>> entries_;
};

using Lines = std::vector<std::string>;

TEST_F(SchedulerTest, RunsTimeEventsInTimeThenSchedulingOrder) {
    scheduler_->AddSimulationTimeEvent(recording("c"), 3 * _ms);
    scheduler_->AddSimulationTimeEvent(recording("a"), 1 * _ms);
    scheduler_->AddSimulationTimeEvent(recording("b1"), 2 * _ms);
    scheduler_->AddSimulationTimeEvent(recording("b2"), 2 * _ms);
    scheduler_->AddImmediateEvent(recording("now"));
    ASSERT_TRUE(runUntil([this] { return executed_.size() == 5; }));
    // The immediate event comes first; b1 and b2 share 2 ms and keep the order they were added in.
    EXPECT_EQ(executed_.get(), (Lines{"now", "a", "b1", "b2", "c"}));
}

TEST_F(SchedulerTest, CyclesAndRepeats) {
    struct Case {
        Smp::Duration cycle;
        Smp::Int64 repeat;
        std::size_t executions;
    };
    // A cycle time of 0 runs once whatever the repeat count.
    const std::vector<Case> cases = {{_ms, 0, 1}, {_ms, 2, 3}, {0, 5, 1}, {0, -1, 1}};
    for (const Case& c : cases) {
        executed_.clear();
        const auto id = scheduler_->AddSimulationTimeEvent(recording("e"), 0, c.cycle, c.repeat);
        // The "end" marker at 20 ms comes after every case's last run, so the count is the case's
        // runs plus one.
        const auto marker = scheduler_->AddSimulationTimeEvent(recording("end"), 20 * _ms);
        ASSERT_TRUE(runUntil([this] {
            auto lines = executed_.get();
            return !lines.empty() && lines.back() == "end";
        }));
        EXPECT_EQ(executed_.size(), c.executions + 1) << c.cycle << "/" << c.repeat;
        // Completed events are gone.
        EXPECT_THROW(scheduler_->RemoveEvent(id), std::invalid_argument);
        EXPECT_THROW(scheduler_->RemoveEvent(marker), std::invalid_argument);
    }
}

TEST_F(SchedulerTest, RunsWithoutEndUntilRemoved) {
    // A 0.1 ms cycle with repeat -1 runs until it is removed.
    const auto id = scheduler_->AddSimulationTimeEvent(recording("e"), 0, _ms / 10, -1);
    ASSERT_TRUE(runUntil([this] { return executed_.size() >= 5; }));
    scheduler_->RemoveEvent(id);
    const std::size_t count = executed_.size();
    simulator_->Run();
    scheduler_->AddImmediateEvent(recording("last"));
    ASSERT_TRUE(waitFor([this] { return executed_.get().back() == "last"; }));
    simulator_->Hold(true);
    // After removal only "last" is added, so e did not run again once it was removed.
    EXPECT_EQ(executed_.size(), count + 1);
}

TEST_F(SchedulerTest, RunsNothingUnlessExecuting) {
    scheduler_->AddImmediateEvent(recording("a"));
    scheduler_->AddSimulationTimeEvent(recording("b"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(executed_.size(), 0u);
    // Nothing ran while the simulator was not executing, so the event due at 0 is still the next
    // one.
    EXPECT_EQ(scheduler_->GetNextScheduledEventTime(), 0);
    ASSERT_TRUE(runUntil([this] { return executed_.size() == 2; }));
}

TEST_F(SchedulerTest, ServesImmediateEventsFromOtherThreads) {
    std::vector<FunctionEntryPoint*> posted;
    for (int t = 0; t < 4; ++t) {
        posted.push_back(recording("p" + std::to_string(t)));
    }
    simulator_->Run();
    std::vector<std::thread> posters;
    for (FunctionEntryPoint* entry : posted) {
        posters.emplace_back([this, entry] {
            for (int i = 0; i < 50; ++i) {
                scheduler_->AddImmediateEvent(entry);
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // Four threads posting 50 each make 200 runs.
    EXPECT_TRUE(waitFor([this] { return executed_.size() == 200; }));
    simulator_->Hold(true);
    EXPECT_EQ(executed_.size(), 200u);
}

TEST_F(SchedulerTest, KnowsTheCurrentEvent) {
    // -2 marks "not yet seen", since -1 is what GetCurrentEventId returns outside any event.
    std::atomic<Smp::Services::EventId> seen{-2};
    FunctionEntryPoint probe("probe", [&] { seen = scheduler_->GetCurrentEventId(); });
    const auto id = scheduler_->AddImmediateEvent(&probe);
    ASSERT_TRUE(runUntil([&] { return seen.load() != -2; }));
    EXPECT_EQ(seen.load(), id);
    EXPECT_EQ(scheduler_->GetCurrentEventId(), -1);
}

TEST_F(SchedulerTest, RejectsWhatItCannotSchedule) {
    // Refused: a null entry point, a negative cycle time, a repeat count below -1, and an id that
    // was never given out.
    EXPECT_THROW(scheduler_->AddImmediateEvent(nullptr), std::invalid_argument);
    EXPECT_THROW(scheduler_->AddSimulationTimeEvent(recording("e"), 0, -1, 0),
                 std::invalid_argument);
    EXPECT_THROW(scheduler_->AddSimulationTimeEvent(recording("e"), 0, _ms, -2),
                 std::invalid_argument);
    EXPECT_THROW(scheduler_->RemoveEvent(12345), std::invalid_argument);
}

TEST_F(SchedulerTest, AFailingEntryPointIsLoggedAndTheSchedulerGoesOn) {
    // A fresh simulator is needed, because this test loads the package and adds a model before
    // connecting, while SetUp has already connected its own.
    simulator_.reset(createSimulator(kernelPath(), "sim"));
    loadPackage();
    addModel("testpkg::AllKinds", "m1");
    simulator_->Connect();
    scheduler_ = simulator_->GetScheduler();
    scheduler_->AddImmediateEvent(entryPoint("/Models/m1/fail"));
    scheduler_->AddImmediateEvent(entryPoint("/Models/m1/step"));
    runThrough(0);
    EXPECT_EQ(value("/Models/m1/int32").value.int32Value, 33);
    bool logged = false;
    for (const auto& record : logRecords()) {
        // Kind 3 is Error, and the sender is the failing entry point's path.
        if (record.kind == 3 && record.sender == "/Models/m1/fail" &&
            record.message == "Entry point /Models/m1/fail failed: AllKinds::fail always fails") {
            logged = true;
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(SchedulerTest, StartsAndStopsOnEvents) {
    auto* onEvent = dynamic_cast<tarnkit::smpext::ISchedulerOnEvent*>(scheduler_);
    ASSERT_NE(onEvent, nullptr);
    const Smp::Services::EventId go = 100;
    const Smp::Services::EventId halt = 101;
    // "started" is due at 0 but must wait until go is emitted.
    const auto started = scheduler_->AddSimulationTimeEvent(recording("started"), 0);
    onEvent->SetStartOnEvent(started, go);
    // Due long after "end", so that only the stop event can keep it from running, however slow
    // the machine.
    const auto stopped = scheduler_->AddSimulationTimeEvent(recording("stopped"), 10 * 1000 * _ms);
    onEvent->SetStopOnEvent(stopped, halt);
    scheduler_->AddSimulationTimeEvent(recording("end"), 15 * _ms);

    simulator_->Run();
    // halt is emitted long before "stopped" falls due, which cancels it; "end" at 15 ms then runs
    // alone.
    simulator_->GetEventManager()->Emit(halt, true);
    ASSERT_TRUE(waitFor([this] { return executed_.size() == 1; }));
    EXPECT_EQ(executed_.get(), (Lines{"end"}));  // nothing started, "stopped" cancelled
    // Emitting go lets the held "started" run.
    simulator_->GetEventManager()->Emit(go, true);
    ASSERT_TRUE(waitFor([this] { return executed_.size() == 2; }));
    simulator_->Hold(true);
    EXPECT_EQ(executed_.get(), (Lines{"end", "started"}));
    // The cancelled event is gone, and unknown ids are refused.
    EXPECT_THROW(scheduler_->RemoveEvent(stopped), std::invalid_argument);
    EXPECT_THROW(onEvent->SetStartOnEvent(9999, go), std::invalid_argument);
    EXPECT_THROW(onEvent->SetStopOnEvent(9999, go), std::invalid_argument);
}

TEST_F(SchedulerTest, PlainKernelHasNoExtensions) {
    std::unique_ptr<Smp::ISimulator> plain(createSimulator(plainKernelPath(), "plain"));
    auto* plainScheduler = plain->GetScheduler();
    // The plain kernel's scheduler lacks both extension interfaces but still runs immediate
    // events.
    EXPECT_EQ(dynamic_cast<tarnkit::smpext::IObservableScheduler*>(plainScheduler), nullptr);
    EXPECT_EQ(dynamic_cast<tarnkit::smpext::ISchedulerOnEvent*>(plainScheduler), nullptr);
    EXPECT_NE(dynamic_cast<tarnkit::smpext::IObservableScheduler*>(scheduler_), nullptr);
    EXPECT_NE(dynamic_cast<tarnkit::smpext::ISchedulerOnEvent*>(scheduler_), nullptr);

    plain->Connect();
    plainScheduler->AddImmediateEvent(recording("plain"));
    plain->Run();
    EXPECT_TRUE(waitFor([this] { return executed_.size() == 1; }));
    plain->Hold(true);
}

}  // namespace
}  // namespace kerntest
