/*
 * Tests that the kernel's scheduler, reached through its observable interface, tells an attached
 * observer about each schedule, completion and cancellation, in order. CheckingObserver turns each
 * notice into a short line: "S", "C" or "X" plus the event id, with "w" when the record's sort
 * flag is set. It keeps every record from its schedule until its end, and notes a fault when a
 * record is told twice, ends while unheld, or has its time or sort keys changed in between. The
 * fixture attaches the observer after Connect and checks for faults when the test ends.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KernelFixture.h"
#include "corvanite/kern/Schedule.h"
#include "tarnkit/smpext/IObservableScheduler.h"
#include "tarnkit/smpext/ISchedulerObserver.h"
#include "tarnkit/smpext/ISchedulerOnEvent.h"

namespace kerntest {
namespace {

// Keeps the records it was told about, as an ordered view would, and checks that none of them
// changes its sort keys while held, nor is told twice.
class CheckingObserver : public tarnkit::smpext::ISchedulerObserver {
  public:
    void notifyScheduled(const tarnkit::smpext::ISchedule* schedule) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto* record = dynamic_cast<const corvanite::kern::Schedule*>(schedule);
        // A record that is already held counts as a fault, so a record may only be scheduled again
        // after its completion or cancel has been told.
        if (record == nullptr || held_.count(schedule->GetId()) > 0) {
            faults_.push_back("bad schedule of " + std::to_string(schedule->GetId()));
            return;
        }
        // The time and sort keys copied here are compared against the live record at release,
        // which catches any change made while the record is held.
        held_[record->GetId()] = {record, record->time, record->sortFlag, record->sortKey};
        lines_.push_back("S" + std::to_string(record->GetId()) + (record->sortFlag ? "w" : ""));
    }
    void notifyCompleted(Smp::Services::EventId id) override { release(id, "C"); }
    void notifyCanceled(Smp::Services::EventId id) override { release(id, "X"); }

    // Returns the lines and clears them, so each expectation sees only the notices since the
    // previous take.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        auto taken = lines_;
        lines_.clear();
        return taken;
    }
    std::vector<std::string> getFaults() {
        std::lock_guard<std::mutex> lock(mutex_);
        return faults_;
    }
    std::size_t heldCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }

  private:
    struct Held {
        const corvanite::kern::Schedule* record;
        Smp::Duration time;
        bool sortFlag;
        std::uint64_t sortKey;
    };
    // Shared by completion and cancel, which differ only in the letter; the entry is erased so
    // that the same id can be held again.
    void release(Smp::Services::EventId id, const char* kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = held_.find(id);
        if (found == held_.end()) {
            faults_.push_back(std::string(kind) + " of unheld " + std::to_string(id));
            return;
        }
        const Held& h = found->second;
        if (h.record->time != h.time || h.record->sortFlag != h.sortFlag ||
            h.record->sortKey != h.sortKey) {
            faults_.push_back("record " + std::to_string(id) + " changed while held");
        }
        held_.erase(found);
        lines_.push_back(kind + std::to_string(id));
    }

    std::mutex mutex_;
    // Keyed by event id; a cyclic event returns here after each completion.
    std::map<Smp::Services::EventId, Held> held_;
    std::vector<std::string> lines_;
    std::vector<std::string> faults_;
};

class ObserverTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        // Connect comes before the observer is added, so the expected lines start only with the
        // tests' own events.
        simulator_->Connect();
        scheduler_ = simulator_->GetScheduler();
        observable_ = dynamic_cast<tarnkit::smpext::IObservableScheduler*>(scheduler_);
        ASSERT_NE(observable_, nullptr);
        observable_->AddObserver(&observer_);
    }
    void TearDown() override {
        // The observer is detached before the simulator is torn down, so no notice reaches it
        // afterwards.
        observable_->RemoveObserver(&observer_);
        // gtest evaluates the streamed message only on failure, so front() is only read when
        // faults is non-empty.
        EXPECT_TRUE(observer_.getFaults().empty()) << observer_.getFaults().front();
        KernelFixture::TearDown();
    }
    static std::string n(Smp::Services::EventId id) { return std::to_string(id); }

    Smp::Services::IScheduler* scheduler_ = nullptr;
    tarnkit::smpext::IObservableScheduler* observable_ = nullptr;
    CheckingObserver observer_;
    FunctionEntryPoint nothing_{"nothing", [] {}};
};

using Lines = std::vector<std::string>;

TEST_F(ObserverTest, ToldOfEveryScheduleAndEveryEnd) {
    const auto immediate = scheduler_->AddImmediateEvent(&nothing_);
    // A repeat of 2 gives three executions: the first completion, then two reschedule-and-complete
    // pairs, as traced in the expectation below.
    const auto cyclic = scheduler_->AddSimulationTimeEvent(&nothing_, 0, 1000, 2);
    // Due far in the future, so the event is still held when it is removed.
    const auto removed = scheduler_->AddSimulationTimeEvent(&nothing_, 1000000000);
    EXPECT_EQ(observer_.take(), (Lines{"S" + n(immediate), "S" + n(cyclic), "S" + n(removed)}));
    scheduler_->RemoveEvent(removed);
    EXPECT_EQ(observer_.take(), (Lines{"X" + n(removed)}));

    ASSERT_TRUE(runUntil([this] { return observer_.heldCount() == 0; }));
    // Each further execution of the cyclic event is a completion then a new schedule.
    EXPECT_EQ(observer_.take(), (Lines{"C" + n(immediate), "C" + n(cyclic), "S" + n(cyclic),
                                       "C" + n(cyclic), "S" + n(cyclic), "C" + n(cyclic)}));
}

TEST_F(ObserverTest, StartEventsChangeRecordsOnlyBetweenCompletionAndSchedule) {
    auto* onEvent = dynamic_cast<tarnkit::smpext::ISchedulerOnEvent*>(scheduler_);
    const auto waiting = scheduler_->AddSimulationTimeEvent(&nothing_, 0);
    // The event is completed and then scheduled again with its sort flag set while it waits;
    // emitting 200 repeats this without the flag, and running completes it.
    onEvent->SetStartOnEvent(waiting, 200);
    EXPECT_EQ(observer_.take(),
              (Lines{"S" + n(waiting), "C" + n(waiting), "S" + n(waiting) + "w"}));
    simulator_->GetEventManager()->Emit(200, true);
    EXPECT_EQ(observer_.take(), (Lines{"C" + n(waiting), "S" + n(waiting)}));
    ASSERT_TRUE(runUntil([this] { return observer_.heldCount() == 0; }));
    EXPECT_EQ(observer_.take(), (Lines{"C" + n(waiting)}));
}

TEST_F(ObserverTest, StaysConsistentUnderConcurrentUse) {
    // Runs before the threads start, so events complete while others are still being added and
    // removed; a removal may find its event already finished and throw.
    simulator_->Run();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 50; ++i) {
                scheduler_->AddImmediateEvent(&nothing_);
                const auto id = scheduler_->AddSimulationTimeEvent(&nothing_, 0, 1000, 3);
                try {
                    scheduler_->RemoveEvent(id);
                } catch (const std::invalid_argument&) {
                    // already completed
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // waitFor is used instead of runUntil because the simulator is already running.
    EXPECT_TRUE(waitFor([this] { return observer_.heldCount() == 0; }));
    simulator_->Hold(true);
}

}  // namespace
}  // namespace kerntest
