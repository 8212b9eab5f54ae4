#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "KernelFixture.h"
#include "Smp/Services/InvalidEventTime.h"

namespace kerntest {
namespace {

constexpr Smp::Duration _ms = 1000000;
constexpr Smp::Duration _longest = std::numeric_limits<Smp::Duration>::max();
constexpr Smp::Duration _shortest = std::numeric_limits<Smp::Duration>::min();

// Simulation times at which one entry point ran.
class Runs {
  public:
    explicit Runs(const Smp::Services::ITimeKeeper* clock)
        : clock_(clock), entry("timed", [this] {
              std::lock_guard<std::mutex> lock(mutex_);
              times_.push_back(this->clock_->GetSimulationTime());
          }) {}
    std::vector<Smp::Duration> get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    std::size_t size() const { return get().size(); }

  private:
    const Smp::Services::ITimeKeeper* clock_;
    mutable std::mutex mutex_;  // guards times
    std::vector<Smp::Duration> times_;

  public:
    FunctionEntryPoint entry;
};

class SchedulerTimeTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        simulator_->Connect();
        scheduler_ = simulator_->GetScheduler();
        clock_ = simulator_->GetTimeKeeper();
    }
    // Runs until the simulation time has passed `time`, then holds.
    void runPast(Smp::Duration time) {
        ASSERT_TRUE(runUntil([this, time] { return clock_->GetSimulationTime() > time; }));
    }

    Smp::Services::IScheduler* scheduler_ = nullptr;
    Smp::Services::ITimeKeeper* clock_ = nullptr;
};

TEST_F(SchedulerTimeTest, AnEventAddedLateRunsItsDelayAfterNow) {
    Runs late(clock_);
    runPast(30 * _ms);
    const Smp::Duration added = clock_->GetSimulationTime();
    scheduler_->AddSimulationTimeEvent(&late.entry, 20 * _ms);
    ASSERT_TRUE(runUntil([&late] { return late.size() == 1; }));
    EXPECT_GE(late.get().front(), added + 20 * _ms);
}

TEST_F(SchedulerTimeTest, ACycleAddedLateRunsAtItsPeriod) {
    // A cycle that made up for the time before it was added would run in a burst.
    Runs cycle(clock_);
    runPast(100 * _ms);
    const Smp::Duration added = clock_->GetSimulationTime();
    scheduler_->AddSimulationTimeEvent(&cycle.entry, 0, 10 * _ms, -1);
    runPast(added + 50 * _ms);
    std::size_t inWindow = 0;
    for (Smp::Duration time : cycle.get()) {
        EXPECT_GE(time, added);
        inWindow += time <= added + 50 * _ms ? 1 : 0;
    }
    EXPECT_GE(inWindow, 1u);
    EXPECT_LE(inWindow, 6u);  // at added + 0, 10, ..., 50 ms at most
}

TEST_F(SchedulerTimeTest, ACycleThatFellBehindSkipsWhatItMissed) {
    // A cycle kept from running by a long event does not catch up afterwards.
    Runs cycle(clock_);
    std::atomic<Smp::Duration> slowEnded{0};
    FunctionEntryPoint slow("slow", [this, &slowEnded] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        slowEnded = clock_->GetSimulationTime();
    });
    scheduler_->AddSimulationTimeEvent(&cycle.entry, 0, _ms, -1);
    scheduler_->AddSimulationTimeEvent(&slow, 2 * _ms);
    runPast(60 * _ms);
    const Smp::Duration end = slowEnded.load();
    ASSERT_GT(end, 0);
    std::size_t afterSlow = 0;
    for (Smp::Duration time : cycle.get()) {
        afterSlow += time >= end && time <= end + 5 * _ms ? 1 : 0;
    }
    EXPECT_LE(afterSlow, 6u);  // its cycles due in those 5 ms, not the 30 it missed
}

TEST_F(SchedulerTimeTest, ATinyCycleLeavesOtherEventsTheirTurns) {
    // A 1 ns cycle that kept its own time would stay the earliest event for ever.
    std::atomic<long> tinyRuns{0};
    FunctionEntryPoint tiny("tiny", [&tinyRuns] { ++tinyRuns; });
    Runs other(clock_);
    scheduler_->AddSimulationTimeEvent(&tiny, 0, 1, -1);
    scheduler_->AddSimulationTimeEvent(&other.entry, _ms, _ms, -1);
    for (int round = 0; round < 2; ++round) {  // and again after a Hold
        const Smp::Duration start = clock_->GetSimulationTime();
        runPast(start + 100 * _ms);
        std::size_t inRound = 0;
        for (Smp::Duration time : other.get()) {
            inRound += time > start && time <= start + 100 * _ms ? 1 : 0;
        }
        EXPECT_GE(inRound, 10u) << "round " << round;  // of the 100 due
    }
    EXPECT_GT(tinyRuns.load(), 0);
}

TEST_F(SchedulerTimeTest, DelaysWhoseSumLeavesTheRangeAreRefused) {
    Runs runs(clock_);
    runPast(_ms);
    const Smp::Duration now = clock_->GetSimulationTime();
    try {
        scheduler_->AddSimulationTimeEvent(&runs.entry, _longest, _ms, -1);
        ADD_FAILURE() << "no exception";
    } catch (const Smp::Services::InvalidEventTime& e) {
        EXPECT_EQ(e.GetCurrentTime(), now);
        EXPECT_EQ(e.GetDelay(), _longest);
    }
    EXPECT_THROW(scheduler_->AddSimulationTimeEvent(&runs.entry, _longest - now + 1),
                 std::invalid_argument);
    // The simulator still answers, and the most negative delay is simply due at once.
    scheduler_->AddSimulationTimeEvent(&runs.entry, _shortest);
    ASSERT_TRUE(runUntil([&runs] { return runs.size() == 1; }));
    EXPECT_EQ(simulator_->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

Smp::Duration processCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<Smp::Duration>(now.tv_sec) * 1000 * _ms + now.tv_nsec;
}

TEST_F(SchedulerTimeTest, AFarFutureEventIsWaitedForWithoutSpinning) {
    Runs far(clock_);
    Runs near(clock_);
    scheduler_->AddSimulationTimeEvent(&far.entry, _longest);  // at the end of time
    EXPECT_EQ(scheduler_->GetNextScheduledEventTime(), _longest);
    simulator_->Run();
    const Smp::Duration cpuBefore = processCpuTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Smp::Duration cpuUsed = processCpuTime() - cpuBefore;
    scheduler_->AddImmediateEvent(&near.entry);
    EXPECT_TRUE(waitFor([&near] { return near.size() == 1; }));
    simulator_->Hold(true);
    EXPECT_LT(cpuUsed, 100 * _ms);  // a spinning scheduler takes all of the 200 ms
    EXPECT_EQ(far.size(), 0u);
}

}  // namespace
}  // namespace kerntest
