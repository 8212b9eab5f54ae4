/*
 * Tests how the builder's connect step turns CFG.schedule into scheduler events. Recorder watches
 * the scheduler, and take() lists the still-live records in the order they were first scheduled.
 * The fixture builds one AllKinds model, runs configure and connect with an empty schedule, and
 * drains the log. Each scheduleWith then reassigns CFG.schedule, connects again and returns the
 * new log lines. Cases compare both the log lines and the recorded time, period, repeat count and
 * start and stop event ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "BuilderFixture.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/smpext/IObservableScheduler.h"
#include "tarnkit/smpext/ISchedulerObserver.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using Lines = std::vector<std::string>;
using tarnkit::smpext::ISchedule;

// What the scheduler holds for one event.
struct Scheduled {
    const char* entryPoint;  // the entry point's name
    Smp::Duration time;
    Smp::Duration period;
    Smp::Int64 repeat;
    Smp::Services::EventId start;
    Smp::Services::EventId stop;
    // Names are compared by their text, so a name held in different storage still matches.
    bool operator==(const Scheduled& o) const {
        return std::string(entryPoint) == o.entryPoint && time == o.time && period == o.period &&
               repeat == o.repeat && start == o.start && stop == o.stop;
    }
};

// Lets gtest print both sides of a failed comparison of records.
std::ostream& operator<<(std::ostream& os, const Scheduled& s) {
    return os << s.entryPoint << " time=" << s.time << " period=" << s.period
              << " repeat=" << s.repeat << " start=" << s.start << " stop=" << s.stop;
}

// The scheduler's live records, in the order they were first scheduled.
class Recorder : public tarnkit::smpext::ISchedulerObserver {
  public:
    void notifyScheduled(const ISchedule* schedule) override {
        // A changed record comes back under its identifier: keep its first place.
        if (std::find(order_.begin(), order_.end(), schedule->GetId()) == order_.end()) {
            order_.push_back(schedule->GetId());
        }
        // The map entry is overwritten, so take reads the latest state of a record scheduled
        // again.
        live_[schedule->GetId()] = schedule;
    }
    // Completed and canceled records leave the map, so take skips their identifiers.
    void notifyCompleted(Smp::Services::EventId id) override { live_.erase(id); }
    void notifyCanceled(Smp::Services::EventId id) override { live_.erase(id); }

    // The records scheduled since the last call and still live.
    std::vector<Scheduled> take() {
        std::vector<Scheduled> taken;
        for (Smp::Services::EventId id : order_) {
            if (live_.count(id) == 0) {
                continue;
            }
            const ISchedule* s = live_.at(id);
            taken.push_back({s->GetEntryPoint()->GetName(), s->GetTime(), s->GetPeriod(),
                             s->GetRepeat(), s->GetStartOnEventId(), s->GetStopEventId()});
        }
        // Only the order is cleared, while live_ keeps its records. A record shows up again only
        // if it is scheduled again.
        order_.clear();
        return taken;
    }

  private:
    std::map<Smp::Services::EventId, const ISchedule*> live_;
    std::vector<Smp::Services::EventId> order_;
};

class ScheduleTest : public BuilderFixture {
  protected:
    ScheduleTest() {
        // The empty connections and schedule mean the first connect schedules nothing. takeLog
        // drops the lines of this setup.
        build(R"({ libraries = { PKG }, connections = {}, schedule = {}, components = {
            a = { type = "testpkg::AllKinds" } } })");
        lua_["CFG"] = configuration_;
        observable()->AddObserver(&recorder_);
        configureAndConnect();
        takeLog();
    }
    // Runs before recorder_ is destroyed, so the scheduler is never left holding a destroyed
    // observer.
    ~ScheduleTest() override { observable()->RemoveObserver(&recorder_); }

    tarnkit::smpext::IObservableScheduler* observable() {
        return dynamic_cast<tarnkit::smpext::IObservableScheduler*>(simulator_->GetScheduler());
    }
    Lines scheduleWith(const std::string& schedule) {
        lua_.script("CFG.schedule = " + schedule);
        builder_->connect();
        return takeLog();
    }

    Recorder recorder_;
};

// Times are in nanoseconds. cycleTime_ms = 100 gives 100000000, and offset_us = -5 gives -5000. A
// nonzero cycleTime_s takes precedence over cycleTime_ms: 1 s with 20 ms gives 1000000000. An
// empty or numeric name falls back to the key. repetitions = 3.0, a string cycleTime_us and
// cycleTime_ns = 0.4 leave their defaults. Unknown events are logged and leave -1, and an empty
// stopOnEvent is ignored.
TEST_F(ScheduleTest, EntriesAsTheSchedulerSeesThem) {
    const struct {
        const char* schedule;
        Scheduled scheduled;
        Lines lines;
    } cases[] = {
        {"{ ['/Models/a/step'] = { cycleTime_ms = 100 } }",
         {"step", 0, 100000000, -1, -1, -1},
         {"4 scheduled /Models/a/step: cycleTime=100000000ns, repeat=-1, simulationTime=0ns"}},
        {"{ x = { name = '/Models/a/step', cycleTime_s = 0, cycleTime_ms = 20, offset_us = -5,"
         " repetitions = 0 } }",
         {"step", -5000, 20000000, 0, -1, -1},
         {"4 scheduled /Models/a/step: cycleTime=20000000ns, repeat=0, simulationTime=-5000ns"}},
        {"{ ['/Models/a/step'] = { name = '', cycleTime_s = 1, cycleTime_ms = 20,"
         " repetitions = 3.0, offset_ms = 1.5 } }",
         {"step", 1500000, 1000000000, -1, -1, -1},
         {"4 scheduled /Models/a/step: cycleTime=1000000000ns, repeat=-1, "
          "simulationTime=1500000ns"}},
        {"{ ['/Models/a/step'] = { name = 5, cycleTime_us = '7', cycleTime_ns = 0.4,"
         " repetitions = 2 } }",
         {"step", 0, 0, 2, -1, -1},
         {"4 scheduled /Models/a/step: cycleTime=0ns, repeat=2, simulationTime=0ns"}},
        {"{ ['/Models/a/step'] = { startOnEvent = 'SMP_EnterExecuting',"
         " stopOnEvent = 'SMP_LeaveExecuting' } }",
         {"step", 0, 0, -1, 6, 7},
         {"4 scheduled /Models/a/step: cycleTime=0ns, repeat=-1, simulationTime=0ns, "
          "startOnEvent=SMP_EnterExecuting, stopOnEvent=SMP_LeaveExecuting"}},
        {"{ ['/Models/a/step'] = { startOnEvent = 'Nope', stopOnEvent = '' } }",
         {"step", 0, 0, -1, -1, -1},
         {"2 Event Nope is not scheduled",
          "4 scheduled /Models/a/step: cycleTime=0ns, repeat=-1, simulationTime=0ns"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scheduleWith(c.schedule), c.lines) << c.schedule;
        EXPECT_EQ(recorder_.take(), std::vector<Scheduled>{c.scheduled}) << c.schedule;
    }
}

TEST_F(ScheduleTest, AnEntryPointThatIsNotFoundIsLoggedAndPassedOver) {
    // Both keys log a line: a missing entry point, and a component path that names no entry point.
    EXPECT_EQ(scheduleWith("{ ['/Models/a/nope'] = {}, ['/Models/a'] = {} }").size(), 2u);
    lua_.script("CFG.schedule = { ['/Models/a/nope'] = {} }");
    builder_->connect();
    EXPECT_EQ(takeLog(), Lines{"3 Can't schedule /Models/a/nope: entry point not found"});
    EXPECT_EQ(recorder_.take().size(), 0u);
}

// The failed connect schedules the good entry before the bad one fails. Only one record is live
// after the next connect, so the failed run's event did not stay.
TEST_F(ScheduleTest, AFailedConnectWithdrawsWhatItScheduled) {
    const std::string good = "{ name = '/Models/a/step', repetitions = 0 }";
    EXPECT_EQ(errorOf([&] { scheduleWith("{ " + good + ", 5 }"); }),
              "stack index 5, expected table, received number: value is not a table or a "
              "userdata that can behave like one (type check failed in constructor)");
    scheduleWith("{ " + good + " }");
    EXPECT_EQ(recorder_.take(), (std::vector<Scheduled>{{"step", 0, 0, 0, -1, -1}}));
}

// A positional entry fails the string check on its numeric key. NUL bytes are refused in keys,
// names and event names. An entry that is not a table names its real stack position instead of -1.
TEST_F(ScheduleTest, TypeErrors) {
    const std::string tableError =
        ": value is not a table or a userdata that can behave like one (type check failed in "
        "constructor)";
    EXPECT_EQ(errorOf([&] { scheduleWith("{ { cycleTime_ms = 1 } }"); }),
              "stack index -1, expected string, received number");
    EXPECT_EQ(errorOf([&] { scheduleWith("{ ['/Models/a/step\\0x'] = {} }"); }),
              "The name \"/Models/a/step\\0x\" holds a NUL byte");
    EXPECT_EQ(errorOf([&] { scheduleWith("{ x = { name = '/Models/a/\\0step' } }"); }),
              "The name \"/Models/a/\\0step\" holds a NUL byte");
    EXPECT_EQ(errorOf([&] {
                  scheduleWith(
                      "{ x = { name = '/Models/a/step',"
                      " startOnEvent = 'SMP_Enter\\0' } }");
              }),
              "The name \"SMP_Enter\\0\" holds a NUL byte");
    EXPECT_EQ(errorOf([&] { scheduleWith("nil"); }),
              "stack index -1, expected table, received nil" + tableError);
    const std::string entry = errorOf([&] { scheduleWith("{ ['/Models/a/step'] = 5 }"); });
    EXPECT_EQ(entry.find("stack index -1"), std::string::npos) << entry;
    EXPECT_NE(entry.find("expected table, received number" + tableError), std::string::npos)
        << entry;
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
