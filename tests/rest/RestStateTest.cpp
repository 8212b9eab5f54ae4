// State commands over HTTP.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "RestSimulation.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

Smp::Int32 int32Of(const RestSimulation& simulation) {
    return simulation.model->GetSimpleValue("int32").value.int32Value;
}

// Initialise runs the simulator's init entry points: here the model's step.
class RestStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        simulation.simulator->AddInitEntryPoint(
            RestSimulation::entryPoint(simulation.model, "step"));
    }
    Reply command(const std::string& body) { return simulation.post("/state", body); }

    RestSimulation simulation;
};

TEST_F(RestStateTest, IdsAreTruncatedAndIdsWithoutOperationsDoNothing) {
    const struct {
        const char* body;
        Smp::Int32 int32;
    } cases[] = {
        {R"({"id":2.9})", 33},   {R"({"id":2})", 34},           {R"({"id":-1})", 34},
        {R"({"id":7})", 34},     {R"({"id":10})", 34},          {R"({"id":-1.5})", 34},
        {R"({"id":1e300})", 34}, {R"({"id":2,"other":1})", 35},
    };
    for (const auto& c : cases) {
        const Reply reply = command(c.body);
        EXPECT_EQ(reply.status, 200) << c.body;
        EXPECT_EQ(reply.body, "") << c.body;
        EXPECT_EQ(int32Of(simulation), c.int32) << c.body;
    }
}

TEST_F(RestStateTest, FailuresAnswerInvalidJson) {
    const char* const cases[] = {
        "",
        "{",
        R"({"id":"2"})",
        "[2]",
        R"({"id":5})",
        R"({"id":6,"filename":1})",
        R"({"id":6,"filename":"/nonexistent/state"})",  // the simulator refuses
        R"({"id":3})",                                  // Hold while not executing
    };
    for (const char* body : cases) {
        const Reply reply = command(body);
        EXPECT_EQ(reply.status, 422) << body;
        EXPECT_EQ(reply.contentType, "text/plain") << body;
        EXPECT_EQ(reply.body, "Invalid json.") << body;
    }
    EXPECT_EQ(int32Of(simulation), 32);
}

TEST_F(RestStateTest, RunHoldStoreAndRestore) {
    char file[] = "/tmp/corvanite-rest-stateXXXXXX";
    const int descriptor = mkstemp(file);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const std::string fileName = std::string(R"(,"filename":")") + file + "\"}";

    EXPECT_EQ(command(R"({"id":5)" + fileName).status, 200);
    simulation.model->SetSimpleValue("int32",
                                     Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 99));
    EXPECT_EQ(command(R"({"id":6)" + fileName).status, 200);
    EXPECT_EQ(int32Of(simulation), 32);

    EXPECT_EQ(command(R"({"id":4})").status, 200);
    EXPECT_EQ(simulation.simulator->GetState(), Smp::SimulatorStateKind::SSK_Executing);
    rapidjson::Document state;
    state.Parse(simulation.get("/state").body.c_str());
    EXPECT_STREQ(state["name"].GetString(), "SSK_Executing");
    EXPECT_EQ(command(R"({"id":3})").status, 200);
    EXPECT_EQ(simulation.simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
    std::remove(file);
}

}  // namespace
