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
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
    }
    void notifyScheduled(const ISchedule* schedule) override {
        std::lock_guard<std::mutex> lock(mutex);
        live[schedule->GetId()] = schedule;
    }
    void notifyCompleted(Smp::Services::EventId id) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = live.find(id);
        if (started && found != live.end()) {
            executions.emplace_back(found->second->GetEntryPoint()->GetName(),
                                    found->second->GetTime());
        }
        if (found != live.end()) {
            live.erase(found);
        }
        changed.notify_all();
    }
    void notifyCanceled(Smp::Services::EventId id) override {
        std::lock_guard<std::mutex> lock(mutex);
        live.erase(id);
    }
    // The executions of the entry point once there are `count` of them, or after ten seconds.
    std::vector<Execution> waitFor(const std::string& entryPoint, std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        std::vector<Execution> found;
        changed.wait_for(lock, std::chrono::seconds(10), [&] {
            found.clear();
            for (const Execution& e : executions) {
                if (e.first == entryPoint) {
                    found.push_back(e);
                }
            }
            return found.size() >= count;
        });
        return found;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::map<Smp::Services::EventId, const ISchedule*> live;
    std::vector<Execution> executions;
    bool started = false;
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
        dynamic_cast<tarnkit::smpext::IObservableScheduler*>(simulator->GetScheduler());
    ASSERT_NE(scheduler, nullptr);
    scheduler->AddObserver(&log);
    configureAndConnect();
    log.start();
    simulator->Run();
    std::vector<Execution> steps = log.waitFor("step", 4);
    simulator->Hold(true);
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
