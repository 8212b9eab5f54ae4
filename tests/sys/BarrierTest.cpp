#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

#include "Barrier.h"

using corvanite::sys::Barrier;

namespace {

// Threads that each wait once at the barrier; the results come back through futures.
class Waiters {
  public:
    Waiters(Barrier& barrier, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            results_.push_back(
                std::async(std::launch::async, [&barrier] { return barrier.wait(); }));
        }
    }
    std::vector<bool> results() {
        std::vector<bool> values;
        for (std::future<bool>& r : results_) {
            values.push_back(r.get());
        }
        return values;
    }
    bool anyDone() const {
        for (const std::future<bool>& r : results_) {
            if (r.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<std::future<bool>> results_;
};

// Returns once the barrier counts the given number of waiting threads.
void awaitWaiting(const Barrier& barrier, size_t count) {
    while (barrier.waiting() != count) {
        std::this_thread::yield();
    }
}

}  // namespace

TEST(Barrier, ThresholdZeroOrOneReleasesEachWaitAtOnce) {
    for (size_t threshold : {0u, 1u}) {
        Barrier barrier(threshold);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(barrier.wait()) << threshold;
        }
        EXPECT_EQ(barrier.waiting(), 0u);
    }
}

TEST(Barrier, ThirdArrivalReleasesAPhaseOfThreeAndTheNextNeedsThreeAgain) {
    Barrier barrier(3);
    for (int phase = 0; phase < 2; ++phase) {
        Waiters waiters(barrier, 2);
        awaitWaiting(barrier, 2);
        EXPECT_FALSE(waiters.anyDone());
        EXPECT_TRUE(barrier.wait());
        EXPECT_EQ(waiters.results(), std::vector<bool>({true, true}));
        EXPECT_EQ(barrier.waiting(), 0u);
    }
}

TEST(Barrier, CancelReleasesWaitersWithFalseUntilReset) {
    Barrier barrier(3);
    Waiters waiters(barrier, 2);
    awaitWaiting(barrier, 2);
    barrier.cancel();
    EXPECT_EQ(waiters.results(), std::vector<bool>({false, false}));
    EXPECT_FALSE(barrier.wait());

    barrier.reset();
    Waiters again(barrier, 2);
    awaitWaiting(barrier, 2);
    EXPECT_TRUE(barrier.wait());
    EXPECT_EQ(again.results(), std::vector<bool>({true, true}));
}

TEST(Barrier, LoweringTheThresholdToTheWaitingReleasesThem) {
    Barrier barrier(3);
    Waiters waiters(barrier, 2);
    awaitWaiting(barrier, 2);
    barrier.setThreshold(2);
    EXPECT_EQ(waiters.results(), std::vector<bool>({true, true}));
    // The next phase takes the new threshold.
    Waiters next(barrier, 1);
    awaitWaiting(barrier, 1);
    EXPECT_TRUE(barrier.wait());
    EXPECT_EQ(next.results(), std::vector<bool>({true}));
}

TEST(Barrier, LoweringTheThresholdBelowTheWaitingReleasesAllAndKeepsWorking) {
    Barrier barrier(4);
    Waiters waiters(barrier, 3);
    awaitWaiting(barrier, 3);
    barrier.setThreshold(1);
    EXPECT_EQ(waiters.results(), std::vector<bool>({true, true, true}));
    EXPECT_TRUE(barrier.wait());
    barrier.setThreshold(2);
    Waiters next(barrier, 1);
    awaitWaiting(barrier, 1);
    EXPECT_TRUE(barrier.wait());
    EXPECT_EQ(next.results(), std::vector<bool>({true}));
}

TEST(Barrier, RaisingTheThresholdHoldsWaitersUntilTheNewCount) {
    Barrier barrier(2);
    Waiters first(barrier, 1);
    awaitWaiting(barrier, 1);
    barrier.setThreshold(3);
    Waiters second(barrier, 1);
    awaitWaiting(barrier, 2);
    EXPECT_FALSE(first.anyDone());
    EXPECT_FALSE(second.anyDone());
    EXPECT_TRUE(barrier.wait());
    EXPECT_EQ(first.results(), std::vector<bool>({true}));
    EXPECT_EQ(second.results(), std::vector<bool>({true}));
}

TEST(Barrier, ResetWithAThreadWaitingReturnsFalseToIt) {
    Barrier barrier(2);
    Waiters waiter(barrier, 1);
    awaitWaiting(barrier, 1);
    barrier.reset();
    EXPECT_EQ(waiter.results(), std::vector<bool>({false}));
    EXPECT_EQ(barrier.waiting(), 0u);
}

// A phase's threads meet again and again, so fast threads arrive for the next phase while
// slow ones are still leaving the previous one. Every thread waits the same number of times,
// so every phase fills up: each wait must be released and return true.
TEST(Barrier, ManyPhasesInARowReleaseEveryWaitOfEachPhase) {
    constexpr size_t threads = 4;
    constexpr int waitsPerThread = 2000;
    Barrier barrier(threads);
    std::atomic<int> released{0};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < waitsPerThread; ++i) {
                released += barrier.wait() ? 1 : 0;
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    EXPECT_EQ(released.load(), static_cast<int>(threads) * waitsPerThread);
}

namespace {

// A waiting thread is held in a signal handler, away from the barrier's mutex, until the test
// lets it go: what happens meanwhile is settled before the waiter looks at the barrier again.
sem_t _parked;
sem_t _resume;

void park(int) {
    sem_post(&_parked);
    while (sem_wait(&_resume) != 0) {
    }
}

}  // namespace

TEST(Barrier, CancelBeforeTheWaiterSeesItsReleaseMakesItReturnFalse) {
    sem_init(&_parked, 0, 0);
    sem_init(&_resume, 0, 0);
    struct sigaction action {};
    action.sa_handler = park;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction saved {};
    sigaction(SIGUSR1, &action, &saved);

    Barrier barrier(2);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = barrier.wait() ? 1 : 0; });
    awaitWaiting(barrier, 1);
    pthread_kill(waiter.native_handle(), SIGUSR1);
    while (sem_wait(&_parked) != 0) {
    }
    EXPECT_TRUE(barrier.wait());  // releases the waiter's phase
    barrier.cancel();
    sem_post(&_resume);
    waiter.join();
    EXPECT_EQ(result.load(), 0);

    sigaction(SIGUSR1, &saved, nullptr);
    sem_destroy(&_parked);
    sem_destroy(&_resume);
}
