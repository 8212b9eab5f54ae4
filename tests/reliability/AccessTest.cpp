// REST clients and the simulator's own thread on one simulator. Writes and reads of a text
// field while other clients hold and run the simulation, or store and restore it: every reply
// is whole and no write is lost. Requests that wait for a scheduler held up by a long entry
// point delay only themselves; the requests that need no scheduler never wait for it. Work that
// has started is answered with its outcome however late it ends. On a kernel without an
// outside-access rule the service follows the executing events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Clients.h"
#include "ForeignSimulator.h"
#include "Gate.h"
#include "Replies.h"
#include "RestSimulation.h"
#include "Smp/ISimpleField.h"
#include "Smp/Services/IScheduler.h"
#include "StateFiles.h"
#include "corvanite/kern/IOutsideAccess.h"
#include "tarnkit/Collection.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/Model.h"

namespace {

using reliability::Clients;
using reliability::ForeignSimulator;
using reliability::Gate;
using reliability::StateFiles;
using resttest::Reply;
using resttest::RestSimulation;

const std::string _textField = "/Models/m1/fields/string8";
const char* const _invalidJson = "Invalid json.";

// Adds one to the number that the model's text field holds: a read, a pause, then a write, on
// the scheduler's thread, so that a client's write in between would be lost.
class TextIncrement : public tarnkit::EntryPoint {
  public:
    explicit TextIncrement(Smp::IComponent* model)
        : tarnkit::EntryPoint("increment", "Adds one to the text's number", nullptr),
          model_(model) {}

    void Execute() const override {
        const Smp::AnySimple text = model_->GetSimpleValue("string8");
        const long long number = std::atoll(text.value.string8Value);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        model_->SetSimpleValue("string8", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_String8,
                                                         std::to_string(number + 1).c_str()));
    }

  private:
    Smp::IComponent* model_;
};

// The image that a text field restores: its length in 8 bytes, then its characters.
std::string textImage(const std::string& text) {
    std::string image = reliability::littleEndianImage(text.size(), 8);
    for (const char character : text) {
        image += reliability::littleEndianImage(static_cast<unsigned char>(character), 1);
    }
    return image;
}

Reply writeText(const RestSimulation& simulation, const std::string& text) {
    return simulation.post(_textField, R"({"value":")" + textImage(text) + R"("})");
}

// The text field's value in a whole field document, or "torn: <body>" for any other reply.
std::string readText(const RestSimulation& simulation) {
    const Reply reply = simulation.get(_textField);
    const std::string value = reliability::fieldValue(reply);
    return reply.status == 200 && !value.empty() ? value : "torn: " + reply.body;
}

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Nothing when the reply is as expected, else what came.
std::string unless(bool expected, const std::string& request, const Reply& reply) {
    return expected ? ""
                    : request + " answered " + std::to_string(reply.status) + ": " + reply.body;
}

// Hold (id 3) and Run (id 4) from two clients at once: each answers 200, or 422 when the
// other client's command came first.
std::string stateCommand(const RestSimulation& simulation, const std::string& body) {
    const Reply reply = simulation.post("/state", body);
    return unless(reply.status == 200 || (reply.status == 422 && reply.body == _invalidJson),
                  "POST /state " + body, reply);
}

// A state command that must answer 200.
std::string expectState(const RestSimulation& simulation, const std::string& body) {
    const Reply reply = simulation.post("/state", body);
    return unless(reply.status == 200, "POST /state " + body, reply);
}

// A writer puts a new thousand-million mark into the field and reads it back; the entry point
// only counts up from the mark. A read below the mark means the write was lost, one beyond
// the next mark that the count was not the field's.
TEST(AccessTest, TextWritesAndReadsWhileClientsHoldAndRun) {
    RestSimulation simulation;
    ASSERT_EQ(writeText(simulation, "0").status, 200);
    TextIncrement increment(simulation.model);
    simulation.simulator->GetScheduler()->AddSimulationTimeEvent(&increment, 0, 100000, -1);
    simulation.simulator->Run();
    Clients clients;
    for (int storm = 0; storm < 2; ++storm) {
        clients.add([&simulation] {
            const std::string hold = stateCommand(simulation, R"({"id":3})");
            return hold.empty() ? stateCommand(simulation, R"({"id":4})") : hold;
        });
    }
    clients.add([&simulation] {
        const Reply reply = simulation.get("?recursive=true");
        return unless(reply.status == 200 && reply.body.find("\"string8\"") != std::string::npos,
                      "GET ?recursive=true", reply);
    });
    clients.add([&simulation] {
        const std::string text = readText(simulation);
        return isNumber(text) ? "" : "read " + text;
    });
    for (long long mark = 1; mark <= 300; ++mark) {
        const long long base = mark * 1000000000LL;
        const Reply write = writeText(simulation, std::to_string(base));
        ASSERT_EQ(write.status, 200) << write.body;
        const std::string read = readText(simulation);
        ASSERT_TRUE(isNumber(read)) << read;
        const long long number = std::atoll(read.c_str());
        ASSERT_GE(number, base) << "the write of " << base << " was lost";
        ASSERT_LT(number, base + 1000000000LL);
    }
    EXPECT_EQ(clients.stop(), "");
    if (simulation.simulator->GetState() == Smp::SimulatorStateKind::SSK_Executing) {
        simulation.simulator->Hold(true);
    }
}

// Texts of one letter repeated: a torn value mixes letters or lengths.
std::string letters(int round) {
    return std::string(48, static_cast<char>('a' + round % 26));
}

bool isLetters(const std::string& text) {
    return text.size() == 48 && text.find_first_not_of(text.front()) == std::string::npos;
}

// Store and Restore walk every field while clients write and read the text field: every
// value read, written or restored is one that a client wrote whole.
TEST(AccessTest, TextWritesAndReadsWhileClientsStoreAndRestore) {
    const StateFiles files;
    RestSimulation simulation;
    ASSERT_EQ(writeText(simulation, letters(0)).status, 200);
    ASSERT_EQ(simulation.post("/state", R"({"id":5,"filename":"state"})").status, 200);
    Clients clients;
    clients.add([&simulation] {
        const std::string store = expectState(simulation, R"({"id":5,"filename":"state"})");
        return store.empty() ? expectState(simulation, R"({"id":6,"filename":"state"})") : store;
    });
    clients.add([&simulation] {
        const std::string text = readText(simulation);
        return isLetters(text) ? "" : "read " + text;
    });
    for (int writer = 1; writer <= 2; ++writer) {
        clients.add([&simulation, writer] {
            const Reply reply = writeText(simulation, letters(writer * 13));
            return unless(reply.status == 200, "write", reply);
        });
    }
    clients.add([&simulation] {
        const Reply reply = simulation.get("/Models/m1/fields");
        return unless(reply.status == 200 && reply.body.find("\"string8\"") != std::string::npos,
                      "GET /Models/m1/fields", reply);
    });
    for (int round = 1; round <= 400; ++round) {
        const Reply write = writeText(simulation, letters(round));
        ASSERT_EQ(write.status, 200) << write.body;
        const std::string read = readText(simulation);
        ASSERT_TRUE(isLetters(read)) << read;
    }
    EXPECT_EQ(clients.stop(), "");
    ASSERT_EQ(simulation.post("/state", R"({"id":6,"filename":"state"})").status, 200);
    EXPECT_TRUE(isLetters(readText(simulation)));
}

// Long enough for requests sent on loopback to reach their handlers; correctness never
// depends on it, only how much of the path the test exercises.
constexpr auto _settle = std::chrono::milliseconds(300);
// How long the service lets a request wait for the simulation to start its work.
constexpr auto _bound = std::chrono::seconds(5);

// Holds the scheduler's thread in the gate while the simulation executes.
void holdScheduler(RestSimulation& simulation, Gate& gate) {
    simulation.simulator->Run();
    simulation.simulator->GetScheduler()->AddImmediateEvent(&gate);
    ASSERT_TRUE(gate.awaitEntered());
}

TEST(AccessTest, StateAnswersWhileFieldReadsWaitForTheScheduler) {
    Gate gate;
    RestSimulation simulation;
    holdScheduler(simulation, gate);
    std::atomic<int> answered{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 40; ++reader) {
        readers.emplace_back([&simulation, &answered] {
            const Reply reply = simulation.get("/Models/m1/fields/int32");
            answered +=
                reply.status == 200 && reply.body.find("\"value\":\"32\"") != std::string::npos ? 1
                                                                                                : 0;
        });
    }
    std::this_thread::sleep_for(_settle);
    const Reply state = simulation.get("/state");
    EXPECT_EQ(state.status, 200);
    EXPECT_TRUE(gate.holds()) << "the state waited for the scheduler";
    EXPECT_EQ(answered.load(), 0);
    gate.open();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(answered.load(), 40);
    simulation.simulator->Hold(true);
}

// While the simulation is stopped, a script's Execute holds the access lock for as long as the
// entry point runs. Field reads that come meanwhile wait for the lock without an I/O thread
// waiting for it: the state answers at once, and each read answers when the Execute ends, or
// 504 once the bound has passed without it.
class AccessBehindAnExecuteTest : public ::testing::TestWithParam<bool> {};

TEST_P(AccessBehindAnExecuteTest, StateAnswersAtOnceAndReadsAnswerAfterIt) {
    const bool endsInTime = GetParam();
    Gate gate;
    RestSimulation simulation;
    auto* access = dynamic_cast<corvanite::kern::IOutsideAccess*>(simulation.simulator);
    ASSERT_NE(access, nullptr);
    // What the script's Execute of an entry point does, the entry point being the gate.
    std::thread script([access, &gate] { access->Access([&gate] { gate.Execute(); }, nullptr); });
    ASSERT_TRUE(gate.awaitEntered());
    std::vector<Reply> replies(8);
    std::vector<std::thread> readers;
    for (Reply& reply : replies) {
        readers.emplace_back(
            [&simulation, &reply] { reply = simulation.get("/Models/m1/fields/int32"); });
    }
    std::this_thread::sleep_for(_settle);
    const Reply state = simulation.get("/state");
    EXPECT_EQ(state.status, 200);
    EXPECT_TRUE(gate.holds()) << "the state waited for the access lock";
    if (endsInTime) {
        gate.open();
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (const Reply& reply : replies) {
        if (endsInTime) {
            EXPECT_EQ(reliability::fieldValue(reply), "32") << reply.status << ": " << reply.body;
        } else {
            EXPECT_EQ(reply.status, 504) << reply.body;
            EXPECT_EQ(reply.body, "The simulation did not serve the field in time.");
        }
    }
    EXPECT_EQ(gate.holds(), !endsInTime);
    gate.open();
    script.join();
    EXPECT_EQ(reliability::fieldValue(simulation.get("/Models/m1/fields/int32")), "32");
}

INSTANTIATE_TEST_SUITE_P(EndsInTimeOrNot, AccessBehindAnExecuteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "EndsInTime" : "OutlastsTheBound";
                         });

// A read that the scheduler does not serve within the bound is withdrawn and answered 504;
// it never runs late.
TEST(AccessTest, AReadThatTheSchedulerDoesNotServeInTimeIsAnswered504) {
    Gate gate;
    RestSimulation simulation;
    holdScheduler(simulation, gate);
    const Reply reply = simulation.post("/Models/m1/fields/int32", R"({"value":"2a000000"})");
    EXPECT_EQ(reply.status, 504);
    EXPECT_EQ(reply.contentType, "text/plain");
    EXPECT_EQ(reply.body, "The simulation did not serve the field in time.");
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(simulation.get("/state").status, 200);
    gate.open();
    simulation.simulator->Hold(true);
    EXPECT_EQ(reliability::fieldValue(simulation.get("/Models/m1/fields/int32")), "32");
}

// An Int32 field whose read, and whose write once its bytes are in, wait in a gate: the work of
// a request on it has started, and lasts for as long as the test keeps the gate shut.
class GatedField : public tarnkit::Object, public virtual Smp::ISimpleField {
  public:
    explicit GatedField(Smp::IObject* parent) : tarnkit::Object("gated", "", parent, false) {}

    void Restore(Smp::IStorageReader* reader) override {
        reader->Restore(&value, sizeof value);
        gate.Execute();
    }
    void Store(Smp::IStorageWriter* writer) override { writer->Store(&value, sizeof value); }
    Smp::ViewKind GetView() const override { return Smp::ViewKind::VK_All; }
    Smp::Bool IsState() const override { return true; }
    Smp::Bool IsInput() const override { return false; }
    Smp::Bool IsOutput() const override { return false; }
    const Smp::Publication::IType* GetType() const override { return nullptr; }
    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override {
        return Smp::PrimitiveTypeKind::PTK_Int32;
    }
    Smp::AnySimple GetValue() const override {
        gate.Execute();
        return Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, value);
    }
    void SetValue(const Smp::AnySimple& simple) override { value = simple.value.int32Value; }

    Gate gate;
    Smp::Int32 value = 32;  // touched under the outside-access rule only
};

// A model "gated" with that one field.
class GatedModel : public tarnkit::Model {
  public:
    explicit GatedModel(Smp::IObject* parent) : tarnkit::Model("gated", "", parent), field(this) {
        fields_.append(&field);
    }
    Smp::IField* GetField(Smp::String8 name) const override {
        return name != nullptr && std::string(name) == "gated" ? &field : nullptr;
    }
    const Smp::FieldCollection* GetFields() const override { return &fields_; }

    mutable GatedField field;

  private:
    tarnkit::Collection<Smp::IField> fields_;
};

// A request whose work needs the gated field, and what its reply holds once the work ends.
struct StartedCase {
    const char* name;
    bool write;
    const char* path;
    const char* found;  // in the body
};

void PrintTo(const StartedCase& c, std::ostream* out) {
    *out << c.name;
}

// A work that the scheduler has started before the bound passes, and that ends after it, is
// answered with its outcome: a read or a document with the value, a write with 200 once the
// value is in. Never 504 for work that has been done.
class StartedWorkTest : public ::testing::TestWithParam<StartedCase> {};

TEST_P(StartedWorkTest, IsAnsweredWithItsOutcomeAfterTheBound) {
    const StartedCase& c = GetParam();
    RestSimulation simulation;
    auto* model = new GatedModel(simulation.simulator);
    simulation.simulator->AddModel(model);
    simulation.simulator->Run();
    Reply reply;
    std::thread client([&simulation, &reply, &c] {
        reply =
            c.write ? simulation.post(c.path, R"({"value":"2a000000"})") : simulation.get(c.path);
    });
    ASSERT_TRUE(model->field.gate.awaitEntered());
    std::this_thread::sleep_for(_bound + _settle);
    EXPECT_TRUE(model->field.gate.holds()) << "the work ended before the bound";
    model->field.gate.open();
    client.join();
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_NE(reply.body.find(c.found), std::string::npos) << reply.body;
    simulation.simulator->Hold(true);
    EXPECT_EQ(model->field.value, c.write ? 42 : 32);
}

INSTANTIATE_TEST_SUITE_P(
    ReadWriteAndDocument, StartedWorkTest,
    ::testing::Values(StartedCase{"Write", true, "/Models/gated/fields/gated", ""},
                      StartedCase{"Read", false, "/Models/gated/fields/gated", R"("value":"32")"},
                      StartedCase{"Document", false, "/Models/gated?recursive=true",
                                  R"("value":"32")"}),
    [](const ::testing::TestParamInfo<StartedCase>& info) { return info.param.name; });

// A Hold behind an entry point that does not return has started: it is answered with its
// outcome when the entry point returns, however long after the bound. A command queued behind
// it that has not started within the bound is answered 504 and never runs. Meanwhile other
// requests are answered.
TEST(AccessTest, AStartedHoldAnswersItsOutcomeAndACommandThatDidNotStartIsWithdrawn) {
    Gate gate;
    RestSimulation simulation;
    holdScheduler(simulation, gate);
    Reply hold;
    std::atomic<bool> held{false};
    std::thread holder([&simulation, &hold, &held] {
        hold = simulation.post("/state", R"({"id":3})");
        held = true;
    });
    std::this_thread::sleep_for(_bound + _settle);
    EXPECT_FALSE(held.load()) << "the Hold did not wait for its outcome";
    const Reply run = simulation.post("/state", R"({"id":4})");
    EXPECT_EQ(run.status, 504);
    EXPECT_EQ(run.body, "The state command did not start in time; it will not run.");
    const Reply state = simulation.get("/state");
    EXPECT_EQ(state.status, 200);
    EXPECT_NE(state.body.find("SSK_Executing"), std::string::npos);
    EXPECT_TRUE(gate.holds());
    gate.open();
    holder.join();
    EXPECT_EQ(hold.status, 200) << hold.body;
    // Commands run in order: once this one has run, a withdrawn Run would have run too.
    EXPECT_EQ(simulation.post("/state", R"({"id":7})").status, 200);
    EXPECT_EQ(simulation.simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

// A kernel without the rule: field accesses while executing wait for the scheduler, which the
// service learns from the executing events.
TEST(AccessTest, OnAForeignKernelAccessesFollowTheExecutingEvents) {
    std::unique_ptr<ForeignSimulator> foreign;
    Gate gate;
    RestSimulation simulation("corvanite_kern", resttest::Endpoint(),
                              [&foreign](Smp::ISimulator* inner) {
                                  foreign = std::make_unique<ForeignSimulator>(inner);
                                  return foreign.get();
                              });
    EXPECT_EQ(simulation.post("/Models/m1/fields/int32", R"({"value":"2a000000"})").status, 200);
    holdScheduler(simulation, gate);
    std::atomic<bool> answered{false};
    std::thread reader([&simulation, &answered] {
        EXPECT_EQ(reliability::fieldValue(simulation.get("/Models/m1/fields/int32")), "42");
        answered = true;
    });
    std::this_thread::sleep_for(_settle);
    EXPECT_FALSE(answered.load()) << "the read did not wait for the scheduler";
    gate.open();
    reader.join();
    simulation.simulator->Hold(true);
    EXPECT_EQ(simulation.post("/Models/m1/fields/int32", R"({"value":"2b000000"})").status, 200);
    EXPECT_EQ(simulation.model->GetSimpleValue("int32").value.int32Value, 43);
}

}  // namespace
