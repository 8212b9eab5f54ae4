#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "Barrier.h"
#include "Thread.h"

using corvanite::sys::Barrier;
using corvanite::sys::Runnable;
using corvanite::sys::Thread;

namespace {

// Records each run: its thread, whether another run overlapped it, and how many runs had
// finished when it began. A run first meets the test at the barrier when one is given.
class Recorder : public Runnable {
  public:
    explicit Recorder(Barrier* meet = nullptr) : meet_(meet) {}

    void run() override {
        const bool overlapped = active_.fetch_add(1) != 0;
        if (meet_ != nullptr) {
            meet_->wait();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            runs_.push_back({std::this_thread::get_id(), overlapped, finished_});
        }
        active_.fetch_sub(1);
        ++finished_;
    }

    struct Run {
        std::thread::id thread;
        bool overlapped;
        int finishedBefore;
    };
    std::vector<Run> runs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    int finished() const { return finished_; }

  private:
    Barrier* meet_;
    std::atomic<int> active_{0};
    std::atomic<int> finished_{0};
    mutable std::mutex mutex_;
    std::vector<Run> runs_;
};

class Throwing : public Runnable {
  public:
    void run() override { throw std::runtime_error("out of fuel"); }
};

// Restarts its own thread from within the run, which cannot join itself.
class SelfStarter : public Runnable {
  public:
    Thread* thread = nullptr;
    std::errc error{};
    void run() override {
        try {
            thread->start();
        } catch (const std::system_error& e) {
            error = static_cast<std::errc>(e.code().value());
        }
    }
};

}  // namespace

TEST(Thread, SecondStartWaitsForTheFirstRunThenRunsAgain) {
    Barrier meet(2);
    Recorder recorder(&meet);
    {
        Thread thread("twice", &recorder);
        thread.start();
        ASSERT_TRUE(meet.wait());                      // the first run is under way
        std::thread helper([&meet] { meet.wait(); });  // lets the second run through
        thread.start();
        helper.join();
    }
    const std::vector<Recorder::Run> runs = recorder.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].overlapped);
    EXPECT_FALSE(runs[1].overlapped);
    EXPECT_EQ(runs[1].finishedBefore, 1);
    // A finished thread's id may be given again, so only the caller's is ruled out.
    EXPECT_NE(runs[0].thread, std::this_thread::get_id());
    EXPECT_NE(runs[1].thread, std::this_thread::get_id());
}

TEST(Thread, DestructionWaitsForARunningRun) {
    Barrier meet(2);
    Recorder recorder(&meet);
    {
        Thread thread("running", &recorder);
        thread.start();
        ASSERT_TRUE(meet.wait());
    }
    EXPECT_EQ(recorder.finished(), 1);
}

TEST(Thread, NeverStartedThreadRunsNothing) {
    Recorder recorder;
    { Thread thread("idle", &recorder); }
    EXPECT_EQ(recorder.finished(), 0);
}

TEST(Thread, StartWithoutARunnableIsALogicError) {
    Thread thread("empty", nullptr);
    EXPECT_THROW(thread.start(), std::logic_error);
}

TEST(Thread, StartFromItsOwnRunFailsAndKeepsTheRunningThread) {
    SelfStarter starter;
    {
        Thread thread("self", &starter);
        starter.thread = &thread;
        thread.start();
    }
    EXPECT_EQ(starter.error, std::errc::resource_deadlock_would_occur);
}

TEST(Thread, ExceptionLeavingTheRunIsLoggedAndTheProcessGoesOn) {
    std::ostringstream out;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    Throwing throwing;
    {
        Thread thread("fuel", &throwing);
        thread.start();
    }
    std::cout.rdbuf(saved);
    EXPECT_TRUE(std::regex_match(
        out.str(),
        std::regex(R"(\d+\.\d{9}\tERROR\tThread fuel ended by an exception: out of fuel\n)")))
        << out.str();
}
