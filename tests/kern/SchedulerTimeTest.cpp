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

constexpr Smp::Duration ms = 1000000;
constexpr Smp::Duration longest = std::numeric_limits<Smp::Duration>::max();
constexpr Smp::Duration shortest = std::numeric_limits<Smp::Duration>::min();

// Simulation times at which one entry point ran.
class Runs {
  public:
    explicit Runs(const Smp::Services::ITimeKeeper* clock)
        : clock(clock), entry("timed", [this] {
              std::lock_guard<std::mutex> lock(mutex);
              times.push_back(this->clock->GetSimulationTime());
          }) {}
    std::vector<Smp::Duration> get() const {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
    std::size_t size() const { return get().size(); }

  private:
    const Smp::Services::ITimeKeeper* clock;
    mutable std::mutex mutex;  // guards times
    std::vector<Smp::Duration> times;

  public:
    FunctionEntryPoint entry;
};

class SchedulerTimeTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        simulator->Connect();
        scheduler = simulator->GetScheduler();
        clock = simulator->GetTimeKeeper();
    }
    // Runs until the simulation time has passed `time`, then holds.
    void runPast(Smp::Duration time) {
        ASSERT_TRUE(runUntil([this, time] { return clock->GetSimulationTime() > time; }));
    }

    Smp::Services::IScheduler* scheduler = nullptr;
    Smp::Services::ITimeKeeper* clock = nullptr;
};

TEST_F(SchedulerTimeTest, AnEventAddedLateRunsItsDelayAfterNow) {
    Runs late(clock);
    runPast(30 * ms);
    const Smp::Duration added = clock->GetSimulationTime();
    scheduler->AddSimulationTimeEvent(&late.entry, 20 * ms);
    ASSERT_TRUE(runUntil([&late] { return late.size() == 1; }));
    EXPECT_GE(late.get().front(), added + 20 * ms);
}

TEST_F(SchedulerTimeTest, ACycleAddedLateRunsAtItsPeriod) {
    // A cycle that made up for the time before it was added would run in a burst.
    Runs cycle(clock);
    runPast(100 * ms);
    const Smp::Duration added = clock->GetSimulationTime();
    scheduler->AddSimulationTimeEvent(&cycle.entry, 0, 10 * ms, -1);
    runPast(added + 50 * ms);
    std::size_t inWindow = 0;
    for (Smp::Duration time : cycle.get()) {
        EXPECT_GE(time, added);
        inWindow += time <= added + 50 * ms ? 1 : 0;
    }
    EXPECT_GE(inWindow, 1u);
    EXPECT_LE(inWindow, 6u);  // at added + 0, 10, ..., 50 ms at most
}

TEST_F(SchedulerTimeTest, ACycleThatFellBehindSkipsWhatItMissed) {
    // A cycle kept from running by a long event does not catch up afterwards.
    Runs cycle(clock);
    std::atomic<Smp::Duration> slowEnded{0};
    FunctionEntryPoint slow("slow", [this, &slowEnded] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        slowEnded = clock->GetSimulationTime();
    });
    scheduler->AddSimulationTimeEvent(&cycle.entry, 0, ms, -1);
    scheduler->AddSimulationTimeEvent(&slow, 2 * ms);
    runPast(60 * ms);
    const Smp::Duration end = slowEnded.load();
    ASSERT_GT(end, 0);
    std::size_t afterSlow = 0;
    for (Smp::Duration time : cycle.get()) {
        afterSlow += time >= end && time <= end + 5 * ms ? 1 : 0;
    }
    EXPECT_LE(afterSlow, 6u);  // its cycles due in those 5 ms, not the 30 it missed
}

TEST_F(SchedulerTimeTest, ATinyCycleLeavesOtherEventsTheirTurns) {
    // A 1 ns cycle that kept its own time would stay the earliest event for ever.
    std::atomic<long> tinyRuns{0};
    FunctionEntryPoint tiny("tiny", [&tinyRuns] { ++tinyRuns; });
    Runs other(clock);
    scheduler->AddSimulationTimeEvent(&tiny, 0, 1, -1);
    scheduler->AddSimulationTimeEvent(&other.entry, ms, ms, -1);
    for (int round = 0; round < 2; ++round) {  // and again after a Hold
        const Smp::Duration start = clock->GetSimulationTime();
        runPast(start + 100 * ms);
        std::size_t inRound = 0;
        for (Smp::Duration time : other.get()) {
            inRound += time > start && time <= start + 100 * ms ? 1 : 0;
        }
        EXPECT_GE(inRound, 10u) << "round " << round;  // of the 100 due
    }
    EXPECT_GT(tinyRuns.load(), 0);
}

TEST_F(SchedulerTimeTest, DelaysWhoseSumLeavesTheRangeAreRefused) {
    Runs runs(clock);
    runPast(ms);
    const Smp::Duration now = clock->GetSimulationTime();
    try {
        scheduler->AddSimulationTimeEvent(&runs.entry, longest, ms, -1);
        ADD_FAILURE() << "no exception";
    } catch (const Smp::Services::InvalidEventTime& e) {
        EXPECT_EQ(e.GetCurrentTime(), now);
        EXPECT_EQ(e.GetDelay(), longest);
    }
    EXPECT_THROW(scheduler->AddSimulationTimeEvent(&runs.entry, longest - now + 1),
                 std::invalid_argument);
    // The simulator still answers, and the most negative delay is simply due at once.
    scheduler->AddSimulationTimeEvent(&runs.entry, shortest);
    ASSERT_TRUE(runUntil([&runs] { return runs.size() == 1; }));
    EXPECT_EQ(simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

Smp::Duration processCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<Smp::Duration>(now.tv_sec) * 1000 * ms + now.tv_nsec;
}

TEST_F(SchedulerTimeTest, AFarFutureEventIsWaitedForWithoutSpinning) {
    Runs far(clock);
    Runs near(clock);
    scheduler->AddSimulationTimeEvent(&far.entry, longest);  // at the end of time
    EXPECT_EQ(scheduler->GetNextScheduledEventTime(), longest);
    simulator->Run();
    const Smp::Duration cpuBefore = processCpuTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Smp::Duration cpuUsed = processCpuTime() - cpuBefore;
    scheduler->AddImmediateEvent(&near.entry);
    EXPECT_TRUE(waitFor([&near] { return near.size() == 1; }));
    simulator->Hold(true);
    EXPECT_LT(cpuUsed, 100 * ms);  // a spinning scheduler takes all of the 200 ms
    EXPECT_EQ(far.size(), 0u);
}

}  // namespace
}  // namespace kerntest
