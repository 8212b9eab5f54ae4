// State commands over HTTP.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "RestSimulation.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// Reads the model's "int32" field, the value that each run of the step entry point changes; the
// tests below use it to see whether an init or a restore took place.
Smp::Int32 int32Of(const RestSimulation& simulation) {
    return simulation.model->GetSimpleValue("int32").value.int32Value;
}

// A directory of its own for a test, removed with everything in it.
class TemporaryDirectory {
  public:
    // Makes a fresh directory under /tmp with mkdtemp, which fills in the trailing XXXXXX of the
    // writable array in place; a failure throws, so a test never runs without its directory.
    TemporaryDirectory() {
        char name[] = "/tmp/corvanite-rest-stateXXXXXX";
        if (mkdtemp(name) == nullptr) {
            throw std::runtime_error("no temporary directory");
        }
        path = name;
    }
    // Removes the directory and everything in it when the object goes.
    ~TemporaryDirectory() { std::filesystem::remove_all(path); }
    // Copying is refused so that only one object removes a given directory.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    bool isEmpty() const { return std::filesystem::is_empty(path); }

    std::filesystem::path path;
};

// The service keeps its state files in the directory that the environment names when it is
// made. Initialise runs the simulator's init entry points: here the model's step.
class RestStateTest : public ::testing::Test {
  protected:
    // The variable is set only around the construction of RestSimulation, since the service reads
    // it when it is made; unsetting it right after keeps it from reaching any later test in the
    // process.
    void SetUp() override {
        setenv("CORVANITE_STATE_DIR", states_.path.c_str(), 1);
        simulation_ = std::make_unique<RestSimulation>();
        unsetenv("CORVANITE_STATE_DIR");
        simulation_->simulator->AddInitEntryPoint(
            RestSimulation::entryPoint(simulation_->model, "step"));
    }
    Reply command(const std::string& body) { return simulation_->post("/state", body); }

    // Declared before simulation_, so it is destroyed after it: the state directory outlives the
    // service that writes into it.
    TemporaryDirectory states_;
    std::unique_ptr<RestSimulation> simulation_;
};

// Starting from 32, each request whose id truncates to 2 runs the step once more: 2.9 gives 33,
// then 2 gives 34, and 2 with an extra member gives 35. Negative, large and other ids with no
// operation still answer 200 with an empty body and leave the value alone.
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
        EXPECT_EQ(int32Of(*simulation_), c.int32) << c.body;
    }
}

// Parse errors, wrong types, a non-object, a store without a filename, a restore the simulator
// refuses and a Hold outside execution all give the same 422 reply; the value stays at its
// starting 32, so none of them ran the step.
TEST_F(RestStateTest, FailuresAnswerInvalidJson) {
    const char* const cases[] = {
        "",
        "{",
        R"({"id":"2"})",
        "[2]",
        R"({"id":5})",
        R"({"id":6,"filename":1})",
        R"({"id":6,"filename":"no-such-state"})",  // the simulator refuses
        R"({"id":3})",                             // Hold while not executing
    };
    for (const char* body : cases) {
        const Reply reply = command(body);
        EXPECT_EQ(reply.status, 422) << body;
        EXPECT_EQ(reply.contentType, "text/plain") << body;
        EXPECT_EQ(reply.body, "Invalid json.") << body;
    }
    EXPECT_EQ(int32Of(*simulation_), 32);
}

// Store (id 5) writes a file named by "filename" in the state directory; after the value is
// changed to 99, a restore (id 6) from that file brings back 32. Id 4 then runs the simulator, GET
// /state names that state, and id 3 holds it back to standby.
TEST_F(RestStateTest, RunHoldStoreAndRestore) {
    EXPECT_EQ(command(R"({"id":5,"filename":"state"})").status, 200);
    EXPECT_TRUE(std::filesystem::is_regular_file(states_.path / "state"));
    simulation_->model->SetSimpleValue("int32",
                                       Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 99));
    EXPECT_EQ(command(R"({"id":6,"filename":"state"})").status, 200);
    EXPECT_EQ(int32Of(*simulation_), 32);

    EXPECT_EQ(command(R"({"id":4})").status, 200);
    EXPECT_EQ(simulation_->simulator->GetState(), Smp::SimulatorStateKind::SSK_Executing);
    rapidjson::Document state;
    state.Parse(simulation_->get("/state").body.c_str());
    EXPECT_STREQ(state["name"].GetString(), "SSK_Executing");
    EXPECT_EQ(command(R"({"id":3})").status, 200);
    EXPECT_EQ(simulation_->simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

// The longest plain name the file system takes names a state file like any other.
TEST_F(RestStateTest, TheLongestNameIsStoredAndRestored) {
    // 255 characters, put into the same JSON tail for the store (id 5) and the restore (id 6).
    const std::string name(255, 's');
    const std::string body = std::string(R"(,"filename":")") + name + "\"}";
    EXPECT_EQ(command(R"({"id":5)" + body).status, 200);
    EXPECT_TRUE(std::filesystem::is_regular_file(states_.path / name));
    simulation_->model->SetSimpleValue("int32",
                                       Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 99));
    EXPECT_EQ(command(R"({"id":6)" + body).status, 200);
    EXPECT_EQ(int32Of(*simulation_), 32);
}

// A state file is named by a plain file name in the state directory: every other name is
// refused before the simulator is asked, and no file appears anywhere.
TEST_F(RestStateTest, StateFilesStayInTheStateDirectory) {
    // A second directory, so that a name escaping through an absolute path or "../" would show up
    // as a file in it.
    const TemporaryDirectory elsewhere;
    const std::string outside = (elsewhere.path / "state").string();
    const std::string names[] = {
        outside,  "../" + elsewhere.path.filename().string() + "/state",
        "..",     ".",
        "",       "sub/state",
        "state/", "st\\u0000ate",
    };
    for (const std::string& name : names) {
        // Both store and restore must refuse every name.
        for (const char* id : {"5", "6"}) {
            const Reply reply =
                command(std::string(R"({"id":)") + id + R"(,"filename":")" + name + "\"}");
            EXPECT_EQ(reply.status, 422) << id << " " << name;
            EXPECT_EQ(reply.contentType, "text/plain");
            EXPECT_EQ(reply.body,
                      "The filename must be a plain file name in the state directory: no "
                      "absolute path, no '..', no '/' and no NUL.")
                << id << " " << name;
        }
    }
    // Neither directory gained a file, and the simulator was never moved out of standby.
    EXPECT_TRUE(states_.isEmpty());
    EXPECT_TRUE(elsewhere.isEmpty());
    EXPECT_EQ(simulation_->simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

// Without the environment variable the state directory is the process's working directory.
TEST(RestStateDirectoryTest, IsTheWorkingDirectoryByDefault) {
    // The working directory is moved into a temporary one and restored before that directory is
    // removed, so later tests do not run in a directory that no longer exists.
    const TemporaryDirectory working;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(working.path);
    // Cleared before construction, since the service reads it when it is made.
    unsetenv("CORVANITE_STATE_DIR");
    {
        // The simulation is destroyed at the end of this block, before the working directory
        // changes back.
        RestSimulation simulation;
        EXPECT_EQ(simulation.post("/state", R"({"id":5,"filename":"state"})").status, 200);
        EXPECT_EQ(simulation.post("/state", R"({"id":6,"filename":"state"})").status, 200);
    }
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_regular_file(working.path / "state"));
}

}  // namespace
