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
    FakeScheduler scheduler;
    PostedAccess access{nullptr, &scheduler, false};
    std::vector<int> ran;
};

TEST_F(PostedAccessTest, RunsWorkAtOnceWhileNotExecuting) {
    EXPECT_EQ(access.Submit([this] { ran.push_back(1); }), 0u);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(scheduler.held(), 0u);
}

TEST_F(PostedAccessTest, PostsWorkWhileExecutingAndRunsItOnce) {
    access.setExecuting(true);
    const auto first = access.Submit([this] { ran.push_back(1); });
    const auto second = access.Submit([this] { ran.push_back(2); });
    EXPECT_GT(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(ran.empty());
    scheduler.runEvents();  // the first event runs both, the second finds nothing
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(access.Withdraw(first));  // ran already
}

TEST_F(PostedAccessTest, WithdrawnWorkNeverRuns) {
    access.setExecuting(true);
    const auto ticket = access.Submit([this] { ran.push_back(1); });
    EXPECT_TRUE(access.Withdraw(ticket));
    EXPECT_FALSE(access.Withdraw(ticket));
    scheduler.runEvents();
    EXPECT_TRUE(ran.empty());
}

TEST_F(PostedAccessTest, ASchedulerThatRefusesFailsTheSubmit) {
    access.setExecuting(true);
    scheduler.refuse = true;
    EXPECT_THROW(access.Submit([this] { ran.push_back(1); }), std::runtime_error);
    scheduler.refuse = false;
    scheduler.runEvents();
    EXPECT_TRUE(ran.empty());
}

TEST_F(PostedAccessTest, CancelRemovesTheEventsStillHeld) {
    access.setExecuting(true);
    access.Submit([this] { ran.push_back(1); });
    EXPECT_EQ(scheduler.held(), 1u);
    access.cancel();
    EXPECT_EQ(scheduler.held(), 0u);
    EXPECT_TRUE(ran.empty());
}

// An access waits for its work on the scheduler's thread; when the service goes first and drops
// the work unrun, the access ends with an error instead of waiting for ever.
TEST_F(PostedAccessTest, CancelEndsTheAccessThatWaitsForADroppedWork) {
    access.setExecuting(true);
    std::promise<std::string> ended;
    std::thread script([this, &ended] {
        try {
            access.Access([this] { ran.push_back(1); }, nullptr);
            ended.set_value("ran");
        } catch (const std::exception& e) {
            ended.set_value(e.what());
        }
    });
    while (scheduler.held() == 0) {
        std::this_thread::yield();
    }
    access.cancel();
    std::future<std::string> outcome = ended.get_future();
    if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the access still waits for its dropped work";
        script.detach();
        return;
    }
    script.join();
    EXPECT_NE(outcome.get(), "ran");
    EXPECT_TRUE(ran.empty());
}

TEST_F(PostedAccessTest, AccessPassesTheWorksException) {
    EXPECT_THROW(access.Access([] { throw std::runtime_error("refused"); }, nullptr),
                 std::runtime_error);
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
