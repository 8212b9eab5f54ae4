// Field values over HTTP: documents of every kind of field, and writes from a byte image while
// the simulation is held and while it executes.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RestSimulation.h"
#include "Smp/IField.h"
#include "Smp/IStorageWriter.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/EntryPoint.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// The value of a field document: a string, or an array of strings as "[a,b,c]".
std::string valueOf(const Reply& reply) {
    rapidjson::Document document;
    document.Parse(reply.body.c_str());
    if (document.HasParseError() || !document.HasMember("value")) {
        return "no value in " + reply.body;
    }
    const rapidjson::Value& value = document["value"];
    if (value.IsString()) {
        return value.GetString();
    }
    std::string texts = "[";
    for (const auto& element : value.GetArray()) {
        texts += std::string(texts.size() > 1 ? "," : "") + element.GetString();
    }
    return texts + "]";
}

std::string fieldValue(const RestSimulation& simulation, const std::string& field) {
    return valueOf(simulation.get("/Models/m1/fields/" + field));
}

void writeField(const RestSimulation& simulation, const std::string& field,
                const std::string& image) {
    const Reply reply =
        simulation.post("/Models/m1/fields/" + field, R"({"value":")" + image + R"("})");
    EXPECT_EQ(reply.status, 200) << field << ": " << reply.body;
    EXPECT_EQ(reply.body, "");
}

struct ValueCase {
    const char* field;
    const char* value;
};

// Simple fields give their text, arrays one text per element (one element: a plain string),
// other fields the hexadecimal image of their stored bytes.
const ValueCase _valueCases[] = {
    {"int8", "-8"},           {"uint64", "64"},    {"bool", "true"},
    {"float64", "2.5"},       {"string8", "text"}, {"int32Array3", "[1,2,3]"},
    {"float64Array1", "0.5"}, {"int16Array0", ""}, {"struct", "07000000000000000000d03f"},
    {"opaque", ""},
};

TEST(RestFieldsTest, FieldDocumentsOfEveryKind) {
    RestSimulation simulation;
    for (const ValueCase& c : _valueCases) {
        EXPECT_EQ(fieldValue(simulation, c.field), c.value) << c.field;
    }
    rapidjson::Document document;
    document.Parse(simulation.get("/Models/m1/fields/int32Array3").body.c_str());
    EXPECT_STREQ(document["type"]["primitive"]["name"].GetString(), "PTK_Int32");
    EXPECT_EQ(document["type"]["uuid"].GetStringLength(), 36u);
}

// Writes take the image of the stored bytes, also for simple fields, and answer once done.
struct WriteCase {
    const char* field;
    const char* image;
    const char* value;  // read back
};

const WriteCase _writeCases[] = {
    {"int32", "2a000000", "42"},
    {"uint16", "ffff", "65535"},
    {"int32Array3", "090000000800000007000000", "[9,8,7]"},
    {"struct", "ffffffff000000000000f03f", "ffffffff000000000000f03f"},
    {"int8", "0A", "10"},  // digits of either case
    {"struct", "FFFFFFFF000000000000F03F", "ffffffff000000000000f03f"},
    {"int16", "0100ffff", "1"},  // characters beyond the field's bytes are dropped
    {"bool", "00", "false"},
    {"bool", "02", "true"},  // held as 1: a Bool holds 0 or 1 only
};

void writeAndReadBack(const RestSimulation& simulation) {
    for (const WriteCase& c : _writeCases) {
        writeField(simulation, c.field, c.image);
        EXPECT_EQ(fieldValue(simulation, c.field), c.value) << c.field;
    }
}

TEST(RestFieldsTest, WritesWhileHeld) {
    RestSimulation simulation;
    writeAndReadBack(simulation);
}

TEST(RestFieldsTest, WritesWhileExecuting) {
    RestSimulation simulation;
    simulation.simulator->Run();
    writeAndReadBack(simulation);
    simulation.simulator->Hold(true);
}

// An image that is no image of the field's bytes is refused, the field left as it was: one
// shorter than the field's bytes (also a text field whose damaged length asks for more bytes
// than any image holds), and one with a character that is no hexadecimal digit.
TEST(RestFieldsTest, AnImageThatIsNoImageIsRefused) {
    const char* const tooShort = "The value holds fewer bytes than the field restores.";
    const char* const notDigits = "The value holds a character that is not a hexadecimal digit.";
    const struct {
        const char* field;
        const char* image;
        const char* text;
    } cases[] = {
        {"int32", "2a", tooShort},         {"string8", "ffffffffffffffff", tooShort},
        {"struct", "09000000", tooShort},  {"int32", "2g000000", notDigits},
        {"int32", "2a000000 ", notDigits}, {"string8", "0100000000000000\u00e9", notDigits},
        {"uint16", "-1", notDigits},
    };
    RestSimulation simulation;
    for (bool executing : {false, true}) {
        if (executing) {
            simulation.simulator->Run();
        }
        for (const auto& c : cases) {
            const std::string before = fieldValue(simulation, c.field);
            const Reply reply = simulation.post(std::string("/Models/m1/fields/") + c.field,
                                                std::string(R"({"value":")") + c.image + "\"}");
            EXPECT_EQ(reply.status, 422) << c.field << " " << c.image;
            EXPECT_EQ(reply.contentType, "text/plain");
            EXPECT_EQ(reply.body, c.text) << c.field << " " << c.image;
            EXPECT_EQ(reply.header("Access-Control-Origin"), "*");
            EXPECT_EQ(fieldValue(simulation, c.field), before) << c.field << " " << c.image;
        }
    }
    simulation.simulator->Hold(true);
}

// The bytes that a field stores, as lowercase hexadecimal digits.
class StoredImage : public Smp::IStorageWriter {
  public:
    explicit StoredImage(Smp::IField* field) { field->Store(this); }
    void Store(const void* address, Smp::UInt64 size) override {
        const auto* bytes = static_cast<const unsigned char*>(address);
        for (Smp::UInt64 i = 0; i < size; ++i) {
            text += "0123456789abcdef"[bytes[i] >> 4];
            text += "0123456789abcdef"[bytes[i] & 0x0f];
        }
    }
    Smp::String8 GetStateVectorFileName() const override { return nullptr; }
    Smp::String8 GetStateVectorFilePath() const override { return nullptr; }

    std::string text;
};

// A Bool written with any image but 00 holds true as the byte 01: the model never sees a Bool
// of another value.
TEST(RestFieldsTest, ABoolWrittenWithAnyImageButZeroHoldsOne) {
    const struct {
        const char* image;
        const char* value;
        const char* stored;
    } cases[] = {{"00", "false", "00"},
                 {"01", "true", "01"},
                 {"02", "true", "01"},
                 {"80", "true", "01"},
                 {"ff", "true", "01"}};
    RestSimulation simulation;
    for (const auto& c : cases) {
        writeField(simulation, "bool", c.image);
        EXPECT_EQ(fieldValue(simulation, "bool"), c.value) << c.image;
        EXPECT_EQ(StoredImage(simulation.model->GetField("bool")).text, c.stored) << c.image;
    }
}

TEST(RestFieldsTest, ManyClientsReadWhileTheSimulationExecutes) {
    RestSimulation simulation;
    // The model's step changes int32 on the scheduler's thread all the time.
    simulation.simulator->GetScheduler()->AddSimulationTimeEvent(
        RestSimulation::entryPoint(simulation.model, "step"), 0, 1000000, -1);
    simulation.simulator->Run();
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < 8; ++client) {
        clients.emplace_back([&simulation, &good] {
            for (int i = 0; i < 20; ++i) {
                const Reply reply = simulation.get(i % 2 == 0 ? "/Models/m1/fields/int32"
                                                              : "/Models/m1?recursive=true");
                good += reply.status == 200 ? 1 : 0;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    simulation.simulator->Hold(true);
    EXPECT_EQ(good.load(), 160);
    EXPECT_GT(std::stoi(fieldValue(simulation, "int32")), 32);
}

// Moves the model's int32 and int64 on together, one after the other with a pause between: a
// reader outside the access rule often finds them apart.
class MoveTogether : public tarnkit::EntryPoint {
  public:
    explicit MoveTogether(Smp::IComponent* model)
        : tarnkit::EntryPoint("move", "Moves int32 and int64 on together", nullptr),
          model_(model) {}

    void Execute() const override {
        const Smp::Int32 next = model_->GetSimpleValue("int32").value.int32Value + 1;
        model_->SetSimpleValue("int32", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, next));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        model_->SetSimpleValue("int64", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int64,
                                                       static_cast<Smp::Int64>(next)));
    }

  private:
    Smp::IComponent* model_;
};

// The values of int32 and int64 in a list of field documents, as "<int32> <int64>".
std::string pairIn(const rapidjson::Value& fields) {
    std::string int32 = "none";
    std::string int64 = "none";
    for (const auto& field : fields.GetArray()) {
        const std::string name = field["name"].GetString();
        if (name == "int32") {
            int32 = field["value"].GetString();
        } else if (name == "int64") {
            int64 = field["value"].GetString();
        }
    }
    return int32 + " " + int64;
}

// A recursive document is written within one outside access, like a field document: while the
// scheduler moves two fields on in one entry point, no document shows one moved and not the
// other.
TEST(RestFieldsTest, RecursiveDocumentsShowFieldsMovedTogetherInStep) {
    RestSimulation simulation;
    simulation.model->SetSimpleValue(
        "int64", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int64, static_cast<Smp::Int64>(32)));
    MoveTogether move(simulation.model);
    simulation.simulator->GetScheduler()->AddSimulationTimeEvent(&move, 0, 100000, -1);
    simulation.simulator->Run();
    const struct {
        const char* path;
        const char* fieldsPointer;  // where the model's fields are in the document
    } documents[] = {{"?recursive=true", "/Models/0/fields"},
                     {"/Models/m1?recursive=true", "/fields"}};
    for (const auto& d : documents) {
        int apart = 0;
        std::string firstApart;
        for (int i = 0; i < 100; ++i) {
            const Reply reply = simulation.get(d.path);
            ASSERT_EQ(reply.status, 200) << d.path << ": " << reply.body;
            rapidjson::Document document;
            document.Parse(reply.body.c_str());
            const rapidjson::Value* fields = rapidjson::Pointer(d.fieldsPointer).Get(document);
            ASSERT_TRUE(fields != nullptr && fields->IsArray()) << d.path;
            const std::string pair = pairIn(*fields);
            const std::size_t space = pair.find(' ');
            if (pair.substr(0, space) != pair.substr(space + 1)) {
                firstApart = firstApart.empty() ? pair : firstApart;
                ++apart;
            }
        }
        EXPECT_EQ(apart, 0) << d.path << ", first: int32 int64 = " << firstApart;
    }
    simulation.simulator->Hold(true);
    EXPECT_GT(simulation.model->GetSimpleValue("int32").value.int32Value, 32);
}

// How a field is reached follows the simulator's real state: the service's own entry points,
// run out of turn, change nothing of it.
TEST(RestFieldsTest, TheServicesOwnEntryPointsDoNotDecideHowFieldsAreReached) {
    RestSimulation simulation;
    RestSimulation::entryPoint(simulation.service, "onsimexecuting")->Execute();
    const Reply reply = simulation.get("/Models/m1/fields/int32");
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(valueOf(reply), "32");
    RestSimulation::entryPoint(simulation.service, "onsimleavingexec")->Execute();
}

}  // namespace
