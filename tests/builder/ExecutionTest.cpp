#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BuilderFixture.h"
#include "Smp/IEntryPoint.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/smpext/IObservableScheduler.h"
#include "tarnkit/smpext/ISchedulerObserver.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using tarnkit::smpext::ISchedule;
using Execution = std::pair<std::string, Smp::Duration>;  // entry point, simulation time

// The executions that the scheduler reports from its thread: each record completed after
// start(), at its time. A record whose start event arrives is completed too, so only entries
// without start event are told apart this way.
class ExecutionLog : public tarnkit::smpext::ISchedulerObserver {
  public:
    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = true;
    }
    void notifyScheduled(const ISchedule* schedule) override {
        std::lock_guard<std::mutex> lock(mutex_);
        live_[schedule->GetId()] = schedule;
    }
    void notifyCompleted(Smp::Services::EventId id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = live_.find(id);
        if (started_ && found != live_.end()) {
            executions_.emplace_back(found->second->GetEntryPoint()->GetName(),
                                     found->second->GetTime());
        }
        if (found != live_.end()) {
            live_.erase(found);
        }
        changed_.notify_all();
    }
    void notifyCanceled(Smp::Services::EventId id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(id);
    }
    // The executions of the entry point once there are `count` of them, or after ten seconds.
    std::vector<Execution> waitFor(const std::string& entryPoint, std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<Execution> found;
        changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            found.clear();
            for (const Execution& e : executions_) {
                if (e.first == entryPoint) {
                    found.push_back(e);
                }
            }
            return found.size() >= count;
        });
        return found;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Smp::Services::EventId, const ISchedule*> live_;
    std::vector<Execution> executions_;
    bool started_ = false;
};

using ExecutionTest = BuilderFixture;

TEST_F(ExecutionTest, ScheduledEntryPointsRunAtTheirTimesAndConnectedValuesFlow) {
    build(R"({ libraries = { PKG },
        components = {
            a = { type = "testpkg::AllKinds", int32 = 100,
                  children = { leaf = { type = "testpkg::Leaf", value = 10 } } },
            b = { type = "testpkg::AllKinds" } },
        connections = { ["/Models/b/inInt32"] = "/Models/a/outInt32" },
        schedule = {
            ["/Models/a/step"] = { offset_ms = 20, cycleTime_ms = 10, repetitions = 3 },
            tick = { name = "/Models/a/children/leaf/tick", cycleTime_us = 5000,
                     repetitions = 1, startOnEvent = "SMP_EnterExecuting" } } })");
    ExecutionLog log;
    auto* scheduler =
        dynamic_cast<tarnkit::smpext::IObservableScheduler*>(simulator_->GetScheduler());
    ASSERT_NE(scheduler, nullptr);
    scheduler->AddObserver(&log);
    configureAndConnect();
    log.start();
    simulator_->Run();
    std::vector<Execution> steps = log.waitFor("step", 4);
    simulator_->Hold(true);
    scheduler->RemoveObserver(&log);

    // At 20, 30, 40 and 50 ms; a step that fell a whole cycle behind on a loaded machine skips
    // the cycle it missed, so each time is on the 10 ms grid from 20 ms, later than the one before.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps.front().second, 20000000);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].second, steps[i - 1].second);
        EXPECT_EQ((steps[i].second - 20000000) % 10000000, 0) << steps[i].second;
    }
    // The leaf ticked twice (its first run and one repetition) once the execution started.
    EXPECT_EQ(Smp::toString(component("/Models/a/children/leaf")->GetSimpleValue("value")), "12");
    EXPECT_EQ(Smp::toString(component("/Models/a")->GetSimpleValue("int32")), "104");
    EXPECT_EQ(Smp::toString(component("/Models/b")->GetSimpleValue("inInt32")), "104");
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
