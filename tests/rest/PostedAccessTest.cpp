/*
 * Tests PostedAccess over a FakeScheduler, so the test drives the scheduler by hand. While not
 * executing, Submit runs the work on the caller's thread and returns ticket 0. While executing, it
 * posts an event and returns a nonzero ticket. The work then runs only when runEvents fires the
 * held events, unless Withdraw or cancel removes it first. Each test gets a fresh fixture, so ran_
 * records only that test's work, in the order it ran.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PostedAccess.h"
#include "RestFakes.h"

namespace corvanite {
namespace rest {
namespace {

using resttest::FakeScheduler;

class PostedAccessTest : public ::testing::Test {
  protected:
    FakeScheduler scheduler_;
    // The fixture starts out not executing; each test that needs posting calls setExecuting(true)
    // first.
    PostedAccess access_{nullptr, &scheduler_, false};
    std::vector<int> ran_;
};

TEST_F(PostedAccessTest, RunsWorkAtOnceWhileNotExecuting) {
    // Ticket 0 stands for work already done, so no event is held.
    EXPECT_EQ(access_.Submit([this] { ran_.push_back(1); }), 0u);
    EXPECT_EQ(ran_, std::vector<int>{1});
    EXPECT_EQ(scheduler_.held(), 0u);
}

TEST_F(PostedAccessTest, PostsWorkWhileExecutingAndRunsItOnce) {
    access_.setExecuting(true);
    const auto first = access_.Submit([this] { ran_.push_back(1); });
    const auto second = access_.Submit([this] { ran_.push_back(2); });
    // Posted works get nonzero tickets that differ, so Withdraw can tell them apart.
    EXPECT_GT(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(ran_.empty());
    scheduler_.runEvents();  // the first event runs both, the second finds nothing
    EXPECT_EQ(ran_, (std::vector<int>{1, 2}));
    EXPECT_FALSE(access_.Withdraw(first));  // ran already
}

TEST_F(PostedAccessTest, WithdrawnWorkNeverRuns) {
    access_.setExecuting(true);
    const auto ticket = access_.Submit([this] { ran_.push_back(1); });
    EXPECT_TRUE(access_.Withdraw(ticket));
    EXPECT_FALSE(access_.Withdraw(ticket));
    scheduler_.runEvents();
    EXPECT_TRUE(ran_.empty());
}

TEST_F(PostedAccessTest, ASchedulerThatRefusesFailsTheSubmit) {
    access_.setExecuting(true);
    scheduler_.refuse = true;
    // The refused work must not stay queued: once the refusal is lifted, running the events runs
    // nothing.
    EXPECT_THROW(access_.Submit([this] { ran_.push_back(1); }), std::runtime_error);
    scheduler_.refuse = false;
    scheduler_.runEvents();
    EXPECT_TRUE(ran_.empty());
}

TEST_F(PostedAccessTest, CancelRemovesTheEventsStillHeld) {
    access_.setExecuting(true);
    access_.Submit([this] { ran_.push_back(1); });
    EXPECT_EQ(scheduler_.held(), 1u);
    access_.cancel();
    EXPECT_EQ(scheduler_.held(), 0u);
    EXPECT_TRUE(ran_.empty());
}

// An access waits for its work on the scheduler's thread; when the service goes first and drops
// the work unrun, the access ends with an error instead of waiting for ever.
TEST_F(PostedAccessTest, CancelEndsTheAccessThatWaitsForADroppedWork) {
    access_.setExecuting(true);
    std::promise<std::string> ended;
    std::thread script([this, &ended] {
        try {
            access_.Access([this] { ran_.push_back(1); }, nullptr);
            ended.set_value("ran");
        } catch (const std::exception& e) {
            ended.set_value(e.what());
        }
    });
    // Cancel must come after the access has posted its event, or there would be no dropped work
    // for it to end.
    while (scheduler_.held() == 0) {
        std::this_thread::yield();
    }
    access_.cancel();
    std::future<std::string> outcome = ended.get_future();
    // The bounded wait turns a hang into a failure; joining a thread stuck for ever would hang the
    // test, so it is detached.
    if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the access still waits for its dropped work";
        script.detach();
        return;
    }
    script.join();
    // On cancel, the promise holds the exception's message, not "ran".
    EXPECT_NE(outcome.get(), "ran");
    EXPECT_TRUE(ran_.empty());
}

TEST_F(PostedAccessTest, AccessPassesTheWorksException) {
    // Not executing, so the work runs in the calling thread and its exception reaches the caller
    // unchanged.
    EXPECT_THROW(access_.Access([] { throw std::runtime_error("refused"); }, nullptr),
                 std::runtime_error);
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
