// The schedule queue over HTTP, with the observable scheduler and with the plain one.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "RestSimulation.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// Reads the schedule queue as a client would, through GET on the service's route, and parses the
// reply body.
rapidjson::Document queueOf(const RestSimulation& simulation) {
    rapidjson::Document document;
    document.Parse(simulation.get("/scheduleQueue").body.c_str());
    return document;
}

// One posted body with the time, period and repeat its listed event must carry; time and period
// are in nanoseconds, so offset_s 100 lists as 1e11.
struct PostCase {
    const char* body;
    double time;
    double period;
    double repeat;
};

// What the scheduler was asked for: units truncated first, then scaled.
const PostCase _postCases[] = {
    {R"({"entrypoint":"/Models/m1/step","offset_s":100})", 1e11, 0, -1},
    {R"({"entrypoint":"Models/m1/step","offset_s":100,"cycleTime_s":0,"cycleTime_ms":20})", 1e11, 0,
     -1},
    {R"({"entrypoint":"/Models/m1/step","offset_s":100,"cycleTime_ms":1.9,"repeat":2.7})", 1e11,
     1e6, 2},
    {R"({"entrypoint":"/Models/m1/step","offset_us":2000000000,"offset_s":1,"cycleTime_s":1.5})",
     1e9, 1e9, -1},
    {R"({"entrypoint":"/Models/m1/step","offset_ms":100000.5,"cycleTime_ns":7})", 1e11, 7, -1},
    {R"({"entrypoint":"/Models/m1/step","immediate":false,"offset_s":100})", 1e11, 0, -1},
    {R"({"entrypoint":"/Models/m1/step","immediate":"true","offset_s":100})", 1e11, 0, -1},
};

// A fresh simulation per case, so the queue holds exactly the one event just posted, and the
// case's body is printed with every failure.
TEST(RestScheduleTest, PostedEventsAreListedWithTheirDocument) {
    for (const PostCase& c : _postCases) {
        RestSimulation simulation;
        const Reply reply = simulation.post("/scheduleQueue", c.body);
        EXPECT_EQ(reply.status, 200) << c.body << ": " << reply.body;
        const rapidjson::Document queue = queueOf(simulation);
        ASSERT_TRUE(queue.HasMember("queue")) << c.body;
        ASSERT_EQ(queue["queue"].Size(), 1u) << c.body;
        const rapidjson::Value& event = queue["queue"][0];
        std::vector<std::string> keys;
        for (const auto& member : event.GetObject()) {
            keys.emplace_back(member.name.GetString());
        }
        // The members must come in this order, not merely be present; startOnEventId and
        // stopEventId are absent for every posted case.
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "time", "period",
                                                  "repeat", "activationCounter"}))
            << c.body;
        EXPECT_STREQ(event["name"].GetString(), "step");
        // Truncation comes before scaling: cycleTime_ms 1.9 lists period 1e6, offset_ms 100000.5
        // lists time 1e11, and repeat 2.7 lists 2. With offset_us and offset_s both given only
        // offset_s counts, so time is 1e9. An absent repeat lists -1.
        EXPECT_EQ(event["time"].GetDouble(), c.time) << c.body;
        EXPECT_EQ(event["period"].GetDouble(), c.period) << c.body;
        EXPECT_EQ(event["repeat"].GetDouble(), c.repeat) << c.body;
    }
}

// With nothing scheduled the document has no "queue" member at all, not an empty array, and the
// timestamp is its only member.
TEST(RestScheduleTest, AnEmptyQueueHasOnlyATimestamp) {
    RestSimulation simulation;
    const rapidjson::Document queue = queueOf(simulation);
    ASSERT_TRUE(queue.IsObject());
    EXPECT_EQ(queue.MemberCount(), 1u);
    EXPECT_TRUE(queue.HasMember("timestamp"));
}

TEST(RestScheduleTest, InvalidBodies) {
    RestSimulation simulation;
    // A path to a model, to a field or to an unknown name is refused like a non-string entrypoint,
    // and so is a name with an escaped NUL, even when nothing follows it. A negative repeat or
    // cycle time passes parsing and fails only at scheduling. An offset given as a string, or as
    // 1e300 seconds, far beyond a duration's range, is reported as invalid JSON.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Invalid json."},
        {"{", "Invalid json."},
        {"[]", "Invalid entrypoint."},
        {"{}", "Invalid entrypoint."},
        {R"({"entrypoint":3})", "Invalid entrypoint."},
        {R"({"entrypoint":"/Models/m1"})", "Invalid entrypoint."},
        {R"({"entrypoint":"/Models/m1/int32"})", "Invalid entrypoint."},
        {R"({"entrypoint":"/Models/m1/nothing"})", "Invalid entrypoint."},
        {R"({"entrypoint":"/Models/m1/step\u0000junk","immediate":true})", "Invalid entrypoint."},
        {R"({"entrypoint":"/Models/m1/step\u0000"})", "Invalid entrypoint."},
        {R"({"entrypoint":"/Models/m1/step","repeat":-5})", "Scheduling failed."},
        {R"({"entrypoint":"/Models/m1/step","cycleTime_s":-1})", "Scheduling failed."},
        {R"({"entrypoint":"/Models/m1/step","offset_s":"1"})", "Invalid json."},
        {R"({"entrypoint":"/Models/m1/step","offset_s":1e300})", "Invalid json."},
    };
    for (const auto& c : cases) {
        const Reply reply = simulation.post("/scheduleQueue", c.first);
        EXPECT_EQ(reply.status, 422) << c.first;
        EXPECT_EQ(reply.body, c.second) << c.first;
    }
    // One simulation serves every case, so this shows that no refused body left anything queued.
    EXPECT_FALSE(queueOf(simulation).HasMember("queue"));
}

// The service's own entry points follow the simulator's state: scheduled by a client they
// would make field accesses wait for a scheduler that does not run, or run beside it.
TEST(RestScheduleTest, TheServicesOwnEntryPointsAreRefused) {
    RestSimulation simulation;
    // Both entry points are asked for, each both immediately and at offset 0, and all four
    // requests get the same 422 message.
    for (const char* name : {"onsimexecuting", "onsimleavingexec"}) {
        for (const char* when : {R"("immediate":true)", R"("offset_s":0)"}) {
            const std::string body =
                std::string(R"({"entrypoint":"/Services/rest/)") + name + R"(",)" + when + "}";
            const Reply reply = simulation.post("/scheduleQueue", body);
            EXPECT_EQ(reply.status, 422) << body;
            EXPECT_EQ(reply.body,
                      "The entrypoint is internal to the REST service and cannot be scheduled.")
                << body;
        }
    }
    EXPECT_FALSE(queueOf(simulation).HasMember("queue"));
    // The simulator runs and is held again, so its states pass through the service's entry points.
    // A field read afterwards must still answer.
    simulation.simulator->Run();
    simulation.simulator->Hold(true);
    EXPECT_EQ(simulation.get("/Models/m1/fields/int32").status, 200);
}

TEST(RestScheduleTest, ImmediateEventsRunWhenTheSimulationExecutesAndLeaveTheQueue) {
    RestSimulation simulation;
    EXPECT_EQ(simulation
                  .post("/scheduleQueue",
                        R"({"entrypoint":"/Models/m1/step","immediate":true,"offset_s":5})")
                  .status,
              200);
    // While the simulation is held, the immediate event is listed like any other, with period 0.
    const rapidjson::Document held = queueOf(simulation);
    ASSERT_TRUE(held.HasMember("queue"));
    EXPECT_EQ(held["queue"][0]["period"].GetDouble(), 0);
    // The immediate event runs only once the simulation executes. After Run and Hold the int32
    // field reads 33, and the completed event is gone from the listing.
    simulation.simulator->Run();
    simulation.simulator->Hold(true);  // runs the immediate events first
    EXPECT_EQ(simulation.model->GetSimpleValue("int32").value.int32Value, 33);
    EXPECT_FALSE(queueOf(simulation).HasMember("queue"));
}

TEST(RestScheduleTest, ThePlainSchedulerSchedulesButListsNothing) {
    // Built with the plain kernel. Both posts are accepted, yet the listing never has a queue,
    // while the immediate event still runs when the simulation executes.
    RestSimulation simulation("corvanite_kern_plain");
    EXPECT_EQ(
        simulation.post("/scheduleQueue", R"({"entrypoint":"/Models/m1/step","immediate":true})")
            .status,
        200);
    EXPECT_EQ(simulation.post("/scheduleQueue", R"({"entrypoint":"/Models/m1/step","offset_s":1})")
                  .status,
              200);
    EXPECT_FALSE(queueOf(simulation).HasMember("queue"));
    simulation.simulator->Run();
    simulation.simulator->Hold(true);
    EXPECT_EQ(simulation.model->GetSimpleValue("int32").value.int32Value, 33);
}

}  // namespace
