#include <gtest/gtest.h>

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

TEST_F(PostedAccessTest, AccessPassesTheWorksException) {
    EXPECT_THROW(access.Access([] { throw std::runtime_error("refused"); }), std::runtime_error);
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
