#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KernelFixture.h"
#include "Recorder.h"
#include "corvanite/kern/IInterruptible.h"
#include "corvanite/kern/IOutsideAccess.h"
#include "tarnkit/Model.h"

namespace kerntest {
namespace {

using State = Smp::SimulatorStateKind;
using Events = Smp::Services::IEventManager;
using corvanite::kern::IOutsideAccess;

// An entry point that keeps the scheduler's thread until opened (at most 20 s, so that a
// failing test cannot hang the scheduler).
class Gate : public tarnkit::EntryPoint {
  public:
    Gate() : EntryPoint("gate", "", nullptr) {}
    void Execute() const override {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        thread_ = std::this_thread::get_id();
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return opened_; });
    }
    std::thread::id awaitEntered() const {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return entered_; });
        return thread_;
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_ = true;
        changed_.notify_all();
    }

  private:
    mutable std::mutex mutex_;  // guards everything below
    mutable std::condition_variable changed_;
    mutable bool entered_ = false;
    mutable std::thread::id thread_;
    bool opened_ = false;
};

class OutsideAccessTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        simulator_->Connect();
        access_ = dynamic_cast<IOutsideAccess*>(simulator_.get());
        ASSERT_NE(access_, nullptr);
    }
    // Runs with the scheduler's thread kept in the gate; gives that thread.
    std::thread::id runInGate() {
        simulator_->GetScheduler()->AddImmediateEvent(&gate_);
        simulator_->Run();
        return gate_.awaitEntered();
    }
    void TearDown() override {
        gate_.open();
        simulator_.reset();
    }

    IOutsideAccess* access_ = nullptr;
    Gate gate_;
    // Counts its executions, and those that saw another state than Executing.
    std::atomic<int> runs_{0};
    std::atomic<int> outOfExecuting_{0};
    FunctionEntryPoint counted_{"counted", [this] {
                                    ++runs_;
                                    if (simulator_->GetState() != State::SSK_Executing) {
                                        ++outOfExecuting_;
                                    }
                                }};
};

TEST_F(OutsideAccessTest, OutsideExecutionWorkRunsAtOnceOnTheCaller) {
    std::thread::id ranOn;
    EXPECT_EQ(access_->Submit([&ranOn] { ranOn = std::this_thread::get_id(); }), 0u);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_THROW(access_->Submit([] { throw std::runtime_error("no"); }), std::runtime_error);
    bool accessed = false;
    access_->Access([&accessed] { accessed = true; }, nullptr);
    EXPECT_TRUE(accessed);
}

TEST_F(OutsideAccessTest, WorkWhileExecutingRunsOnceOnTheSchedulerThreadBetweenEvents) {
    const std::thread::id schedulerThread = runInGate();
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    const std::uint64_t ticket = access_->Submit([&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    });
    EXPECT_GT(ticket, 0u);
    EXPECT_EQ(runs.load(), 0);  // the event in progress is not interrupted
    gate_.open();
    ASSERT_TRUE(waitFor([&runs] { return runs.load() == 1; }));
    simulator_->Hold(true);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ranOn, schedulerThread);
    EXPECT_FALSE(access_->Withdraw(ticket));
}

TEST_F(OutsideAccessTest, WithdrawnWorkNeverRuns) {
    runInGate();
    std::atomic<int> runs{0};
    const std::uint64_t first = access_->Submit([&runs] { ++runs; });
    const std::uint64_t second = access_->Submit([&runs] { runs += 10; });
    EXPECT_NE(first, second);
    EXPECT_TRUE(access_->Withdraw(first));
    EXPECT_FALSE(access_->Withdraw(first));
    EXPECT_FALSE(access_->Withdraw(first + second + 100));  // unknown
    gate_.open();
    ASSERT_TRUE(waitFor([&runs] { return runs.load() != 0; }));
    simulator_->Hold(true);
    EXPECT_EQ(runs.load(), 10);
}

TEST_F(OutsideAccessTest, AccessWhileExecutingWaitsAndPassesTheException) {
    const std::thread::id schedulerThread = runInGate();
    std::thread::id ranOn;
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate_.open();
    });
    access_->Access([&ranOn] { ranOn = std::this_thread::get_id(); }, nullptr);
    EXPECT_EQ(ranOn, schedulerThread);
    try {
        access_->Access([] { throw std::runtime_error("failed on the scheduler"); }, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed on the scheduler");
    }
    opener.join();
    simulator_->Hold(true);
}

TEST_F(OutsideAccessTest, WorkFromTheSchedulerThreadRunsNow) {
    std::atomic<bool> ranInside{false};
    FunctionEntryPoint event("event", [this, &ranInside] {
        bool ran = false;
        const std::uint64_t ticket = access_->Submit([&ran] { ran = true; });
        access_->Access([&ran] { ran = ran && true; }, nullptr);
        ranInside = ticket == 0 && ran;
    });
    simulator_->GetScheduler()->AddImmediateEvent(&event);
    ASSERT_TRUE(runUntil([&ranInside] { return ranInside.load(); }));
}

TEST_F(OutsideAccessTest, FailingQueuedWorkIsLogged) {
    runInGate();
    access_->Submit([] { throw std::runtime_error("bad work"); });
    gate_.open();
    simulator_->Hold(true);
    bool logged = false;
    for (const auto& record : logRecords()) {
        logged = logged || record.message == "Outside work failed: bad work";
    }
    EXPECT_TRUE(logged);
}

TEST_F(OutsideAccessTest, QueuedWorkRunsBeforeHoldReachesStandby) {
    runInGate();
    std::vector<State> seen;
    std::uint64_t nested = 1;
    std::thread::id ranOn;
    access_->Submit([&] {
        seen.push_back(simulator_->GetState());
        ranOn = std::this_thread::get_id();
        // Under the access lock, more outside work runs at once.
        nested = access_->Submit([&] { seen.push_back(simulator_->GetState()); });
    });
    std::thread holder([this] { simulator_->Hold(true); });
    // The hold waits for the event in progress; the work is not lost meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(simulator_->GetState(), State::SSK_Executing);
    gate_.open();
    holder.join();
    EXPECT_EQ(simulator_->GetState(), State::SSK_Standby);
    EXPECT_EQ(seen, (std::vector<State>{State::SSK_Executing, State::SSK_Executing}));
    EXPECT_EQ(nested, 0u);
    EXPECT_NE(ranOn, std::thread::id());
}

TEST_F(OutsideAccessTest, WorkComingAsTheLastHasRunRunsOnceEachUpToTheHold) {
    // Each work is submitted a few microseconds (0 to 40, varied) after the one before has run,
    // so many come once the scheduler's thread has run what it had and looks for more instead
    // of waiting. A Hold amid them ends them exactly: every work runs once, all while the state
    // reads Executing but the first that the Hold leaves; that one runs at once on its caller,
    // or, coming while the Hold's end still holds the access lock, as soon as the lock is free.
    const std::thread::id schedulerThread = runInGate();
    gate_.open();
    std::atomic<int> queued{0};
    std::atomic<int> elsewhere{0};  // run on another thread than the scheduler's
    std::atomic<bool> lost{false};
    std::atomic<bool> ranAtOnce{false};
    std::thread submitter([&] {
        while (outOfExecuting_.load() == 0) {
            const int before = runs_.load();
            const std::uint64_t ticket = access_->Submit([&] {
                if (std::this_thread::get_id() != schedulerThread) {
                    ++elsewhere;
                }
                counted_.Execute();
            });
            if (ticket == 0) {
                ranAtOnce = true;
                return;
            }
            ++queued;
            // Yielding, not sleeping, so the next comes in time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (runs_.load() == before) {
                if (std::chrono::steady_clock::now() > deadline) {
                    lost = true;
                    return;
                }
                std::this_thread::yield();
            }
            const auto next =
                std::chrono::steady_clock::now() + std::chrono::microseconds(queued.load() % 41);
            while (std::chrono::steady_clock::now() < next) {
                std::this_thread::yield();
            }
        }
    });
    EXPECT_TRUE(waitFor([&] { return runs_.load() >= 300 || lost; }));
    simulator_->Hold(true);
    submitter.join();
    EXPECT_FALSE(lost) << "a work submitted while executing did not run";
    EXPECT_EQ(runs_.load(), queued.load() + (ranAtOnce ? 1 : 0));
    EXPECT_EQ(outOfExecuting_.load(), 1);  // the one after the Hold
    EXPECT_LE(elsewhere.load(), 2);        // that one, and one the Hold may have run
}

TEST_F(OutsideAccessTest, HoldFromAnEntryPointTakesEffectWhenItReturns) {
    // The entry point posts immediate events, then holds: they all run, once each, all while
    // the state reads Executing, and nothing runs after the state reads Standby.
    constexpr int posted = 200;
    FunctionEntryPoint holder("holder", [&] {
        for (int i = 0; i < posted; ++i) {
            simulator_->GetScheduler()->AddImmediateEvent(&counted_);
        }
        simulator_->Hold(true);
        if (simulator_->GetState() != State::SSK_Executing) {
            ++outOfExecuting_;
        }
    });
    simulator_->GetScheduler()->AddImmediateEvent(&holder);
    simulator_->Run();
    ASSERT_TRUE(waitFor([this] { return simulator_->GetState() == State::SSK_Standby; }));
    const int atStandby = runs_.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(atStandby, posted);
    EXPECT_EQ(runs_.load(), posted);
    EXPECT_EQ(outOfExecuting_.load(), 0);
}

TEST_F(OutsideAccessTest, NothingRunsAfterHoldReturns) {
    // A cycle and a stream of immediate events from another thread; Hold stops them all. The
    // stream keeps a few hundred events waiting at most, however slowly the scheduler runs them.
    simulator_->GetScheduler()->AddSimulationTimeEvent(&counted_, 0, 10000, -1);
    std::atomic<long> streamed{0};
    FunctionEntryPoint stream("stream", [&] {
        ++streamed;
        counted_.Execute();
    });
    std::atomic<bool> posting{true};
    std::thread poster([&] {
        for (long added = 0; posting;) {
            if (added - streamed.load() < 256) {
                simulator_->GetScheduler()->AddImmediateEvent(&stream);
                ++added;
            }
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        simulator_->Run();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        simulator_->Hold(true);
        ASSERT_EQ(simulator_->GetState(), State::SSK_Standby);
        const int atStandby = runs_.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(runs_.load(), atStandby) << "round " << round;
    }
    posting = false;
    poster.join();
    EXPECT_EQ(outOfExecuting_.load(), 0);
}

// Clients that keep outside work coming, each as soon as its last has run, never keep the
// simulation's own events or a Hold waiting: the scheduler's thread runs the works that were
// queued when it turned to them, then events again.
TEST_F(OutsideAccessTest, AStreamOfOutsideWorkNeverStarvesEventsOrAHold) {
    simulator_->GetScheduler()->AddSimulationTimeEvent(&counted_, 0, 10000, -1);
    simulator_->Run();
    std::atomic<bool> streaming{true};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            std::atomic<int> waiting{0};
            while (streaming) {
                if (waiting.load() < 8) {
                    ++waiting;
                    access_->Submit([&waiting] {
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::microseconds(20);
                        while (std::chrono::steady_clock::now() < until) {
                        }
                        --waiting;
                    });
                }
            }
            // The works still queued refer to `waiting`: they run before this thread ends.
            while (waiting.load() != 0) {
                std::this_thread::yield();
            }
        });
    }
    const int before = runs_.load();
    const bool eventsRan = waitFor([&] { return runs_.load() > before + 100; });
    std::atomic<bool> held{false};
    std::thread holder([&] {
        simulator_->Hold(true);
        held = true;
    });
    const bool holdReturned = waitFor([&] { return held.load(); });
    streaming = false;
    for (std::thread& client : clients) {
        client.join();
    }
    holder.join();
    EXPECT_TRUE(eventsRan) << "events ran " << runs_.load() - before << " times";
    EXPECT_TRUE(holdReturned);
    EXPECT_EQ(simulator_->GetState(), State::SSK_Standby);
}

TEST_F(OutsideAccessTest, WorkThatFindsTheLockTakenRunsOnceUnderIt) {
    // Stopped: one thread keeps taking the access lock through Access while two others submit.
    // Each work runs exactly once, none left behind and none overlapping another or the lock's
    // holder, and a submit that finds the lock taken gives a ticket instead of waiting.
    long shared = 0;  // plain: touched only under the rule
    std::atomic<long> held{0};
    std::atomic<bool> taking{true};
    std::atomic<int> ran{0};
    std::atomic<int> queued{0};
    std::atomic<bool> holding{false};
    std::thread taker([&] {
        // The first hold lasts until a submit has met it, so that the queued branch is taken
        // however the threads are scheduled.
        access_->Access(
            [&] {
                holding = true;
                waitFor([&] { return queued.load() > 0; });
                shared = shared + 1;
                ++held;
            },
            nullptr);
        while (taking) {
            access_->Access(
                [&] {
                    shared = shared + 1;
                    ++held;
                    std::this_thread::yield();
                },
                nullptr);
        }
    });
    constexpr int perThread = 2000;
    waitFor([&] { return holding.load(); });
    std::vector<std::thread> submitters;
    for (int t = 0; t < 2; ++t) {
        submitters.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                const std::uint64_t ticket = access_->Submit([&] {
                    shared = shared + 1;
                    ++ran;
                });
                queued += ticket != 0 ? 1 : 0;
            }
        });
    }
    for (auto& submitter : submitters) {
        submitter.join();
    }
    EXPECT_TRUE(waitFor([&] { return ran.load() == 2 * perThread; }))
        << ran.load() << " of " << 2 * perThread << " ran";
    taking = false;
    taker.join();
    EXPECT_GT(queued.load(), 0);
    EXPECT_EQ(shared, held.load() + ran.load());
}

// An Access whose wait is given up: withdrawn while queued, it never runs; started, it is
// waited for. Either way Access says it was interrupted.
TEST_F(OutsideAccessTest, AnInterruptedAccessIsWithdrawnOrWaitedFor) {
    runInGate();
    std::atomic<bool> interrupt{false};
    std::atomic<int> asked{0};
    std::atomic<bool> ran{false};
    std::thread interrupter([&] {
        while (asked.load() < 3) {
            std::this_thread::yield();
        }
        interrupt = true;
    });
    const bool done = access_->Access([&ran] { ran = true; },
                                      [&] {
                                          ++asked;
                                          return interrupt.load();
                                      });
    interrupter.join();
    EXPECT_FALSE(done);
    gate_.open();
    simulator_->Hold(true);
    EXPECT_FALSE(ran.load()) << "withdrawn work ran";

    // Started: the work holds the scheduler's thread until it is let go, well after the
    // interruption.
    std::atomic<bool> started{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> finished{false};
    std::thread releaser([&] {
        while (!started) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        letGo = true;
    });
    simulator_->Run();
    const bool waited = access_->Access(
        [&] {
            started = true;
            while (!letGo) {
                std::this_thread::yield();
            }
            finished = true;
        },
        [&started] { return started.load(); });
    releaser.join();
    EXPECT_FALSE(waited);
    EXPECT_TRUE(finished.load()) << "Access returned before its started work ended";
    simulator_->Hold(true);
}

TEST_F(OutsideAccessTest, StoreAndRestoreHoldTheLockForTheirWholeWalk) {
    struct Case {
        const char* operation;
        Smp::Services::EventId enter;
        Smp::Services::EventId leave;
        void (Smp::ISimulator::*call)(Smp::String8);
    };
    const std::string file = ::testing::TempDir() + "kern_access_lock.bin";
    simulator_->Store(file.c_str());
    const std::vector<Case> cases = {
        {"store", Events::SMP_EnterStoringId, Events::SMP_LeaveStoringId, &Smp::ISimulator::Store},
        {"restore", Events::SMP_EnterRestoringId, Events::SMP_LeaveRestoringId,
         &Smp::ISimulator::Restore},
    };
    for (const Case& c : cases) {
        Recorder order;
        std::atomic<bool> workRan{false};
        std::thread other;
        // From inside the walk, another thread's access must wait until the walk is done.
        FunctionEntryPoint onEnter("enter", [&] {
            other = std::thread([&] {
                access_->Access(
                    [&] {
                        order.add(std::string("work in ") + Smp::toString(simulator_->GetState()));
                        workRan = true;
                    },
                    nullptr);
            });
            for (int i = 0; i < 200 && !workRan; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        FunctionEntryPoint onLeave("leave", [&order] { order.add("walk done"); });
        simulator_->GetEventManager()->Subscribe(c.enter, &onEnter);
        simulator_->GetEventManager()->Subscribe(c.leave, &onLeave);
        (simulator_.get()->*c.call)(file.c_str());
        other.join();
        simulator_->GetEventManager()->Unsubscribe(c.enter, &onEnter);
        simulator_->GetEventManager()->Unsubscribe(c.leave, &onLeave);
        EXPECT_EQ(order.get(), (std::vector<std::string>{"walk done", "work in SSK_Standby"}))
            << c.operation;
    }
    std::remove(file.c_str());
}

TEST_F(OutsideAccessTest, AccessesNeverOverlapEventsAcrossHoldsAndRuns) {
    // Plain read-modify-write from an event and from outside threads: every increment stays.
    long shared = 0;
    std::atomic<long> eventRuns{0};
    FunctionEntryPoint step("step", [&] {
        shared = shared + 1;
        ++eventRuns;
    });
    simulator_->GetScheduler()->AddSimulationTimeEvent(&step, 0, 20000, -1);
    constexpr int perThread = 300;
    std::atomic<bool> cycling{true};
    std::thread cycler([&] {
        while (cycling) {
            simulator_->Run();
            std::this_thread::yield();
            simulator_->Hold(true);
        }
    });
    std::vector<std::thread> clients;
    for (int t = 0; t < 2; ++t) {
        clients.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                access_->Access([&shared] { shared = shared + 1; }, nullptr);
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    cycling = false;
    cycler.join();
    EXPECT_EQ(shared, eventRuns.load() + 2 * perThread);
}

// A model whose entry point runs until it is interrupted (or gives up after 10 s).
class RunawayModel : public tarnkit::Model, public corvanite::kern::IInterruptible {
  public:
    RunawayModel(std::atomic<bool>& started, std::atomic<bool>& gaveUp)
        : Model("runaway", "", nullptr),
          loop(
              "loop",
              [this, &started, &gaveUp] {
                  started = true;
                  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                  while (!interrupted_) {
                      if (std::chrono::steady_clock::now() > limit) {
                          gaveUp = true;
                          return;
                      }
                  }
              },
              this) {}
    void Interrupt() noexcept override { interrupted_ = true; }
    FunctionEntryPoint loop;

  private:
    std::atomic<bool> interrupted_{false};
};

TEST_F(OutsideAccessTest, DestroyingInterruptsARunawayEntryPoint) {
    std::atomic<bool> started{false};
    std::atomic<bool> gaveUp{false};
    auto* model = new RunawayModel(started, gaveUp);
    simulator_->AddModel(model);
    simulator_->GetScheduler()->AddImmediateEvent(&model->loop);
    simulator_->Run();
    ASSERT_TRUE(waitFor([&started] { return started.load(); }));
    simulator_.reset();
    EXPECT_FALSE(gaveUp.load());
}

}  // namespace
}  // namespace kerntest
