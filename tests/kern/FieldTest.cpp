/*
 * Checks the field layer of a loaded kernel against the test package's AllKinds models. It covers
 * each field's kind, type uuid, shape and stored size; reads and writes of simple and array values
 * with their kind checks; storing and restoring whole state, including refusal of a wrongly sized
 * file; the flow from outputs to connected inputs; and the Bool value held after a restore. Bytes
 * and Image capture or replay raw bytes, so one field's Store or Restore can be checked without a
 * file. The fixture adds models m1 and m2 before each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "KernelFixture.h"
#include "Smp/IOutputField.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "tarnkit/Model.h"
#include "tarnkit/PrimitiveTypes.h"
#include "tarnkit/StringType.h"
#include "tarnkit/Utils.h"

namespace kerntest {
namespace {

using Kind = Smp::PrimitiveTypeKind;

// Collects what fields store.
class Bytes : public Smp::IStorageWriter {
  public:
    // Appends in call order, so data is the concatenation of every chunk a field stores.
    void Store(const void* address, Smp::UInt64 size) override {
        const char* p = static_cast<const char*>(address);
        data.append(p, size);
    }
    // Neither name is used here, because the bytes stay in memory.
    Smp::String8 GetStateVectorFileName() const override { return ""; }
    Smp::String8 GetStateVectorFilePath() const override { return ""; }
    std::string data;
};

class FieldTest : public KernelFixture {
  protected:
    // The base SetUp creates the simulator, which every following call needs.
    void SetUp() override {
        KernelFixture::SetUp();
        loadPackage();
        m1_ = addModel("testpkg::AllKinds", "m1");
        m2_ = addModel("testpkg::AllKinds", "m2");
        simulator_->Connect();
    }
    // The stored bytes of every field of m1, one text per field.
    std::vector<std::string> images() const {
        std::vector<std::string> result;
        for (Smp::IField* f : *m1_->GetFields()) {
            Bytes bytes;
            f->Store(&bytes);
            result.push_back(bytes.data);
        }
        return result;
    }
    Smp::ISimpleField* simple(const std::string& path) const {
        return dynamic_cast<Smp::ISimpleField*>(field(path));
    }
    Smp::ISimpleArrayField* array(const std::string& path) const {
        return dynamic_cast<Smp::ISimpleArrayField*>(field(path));
    }

    Smp::IModel* m1_ = nullptr;
    Smp::IModel* m2_ = nullptr;
};

TEST_F(FieldTest, EveryFieldHasItsTypeAndShape) {
    enum Shape { Simple, Array, Other };
    struct Case {
        const char* name;
        Kind kind;
        Smp::Uuid uuid;
        Shape shape;
        // The number of bytes Store writes for the field.
        std::size_t bytes;
    };
    auto uuidOf = [](Kind kind) { return tarnkit::PrimitiveTypes::UuidOf(kind); };
    const std::vector<Case> cases = {
        {"char8", Kind::PTK_Char8, uuidOf(Kind::PTK_Char8), Simple, 1},
        {"bool", Kind::PTK_Bool, uuidOf(Kind::PTK_Bool), Simple, 1},
        {"int8", Kind::PTK_Int8, uuidOf(Kind::PTK_Int8), Simple, 1},
        {"uint8", Kind::PTK_UInt8, uuidOf(Kind::PTK_UInt8), Simple, 1},
        {"int16", Kind::PTK_Int16, uuidOf(Kind::PTK_Int16), Simple, 2},
        {"uint16", Kind::PTK_UInt16, uuidOf(Kind::PTK_UInt16), Simple, 2},
        {"int32", Kind::PTK_Int32, uuidOf(Kind::PTK_Int32), Simple, 4},
        {"uint32", Kind::PTK_UInt32, uuidOf(Kind::PTK_UInt32), Simple, 4},
        {"int64", Kind::PTK_Int64, uuidOf(Kind::PTK_Int64), Simple, 8},
        {"uint64", Kind::PTK_UInt64, uuidOf(Kind::PTK_UInt64), Simple, 8},
        {"float32", Kind::PTK_Float32, uuidOf(Kind::PTK_Float32), Simple, 4},
        {"float64", Kind::PTK_Float64, uuidOf(Kind::PTK_Float64), Simple, 8},
        {"duration", Kind::PTK_Duration, uuidOf(Kind::PTK_Duration), Simple, 8},
        {"datetime", Kind::PTK_DateTime, uuidOf(Kind::PTK_DateTime), Simple, 8},
        {"string8", Kind::PTK_String8, tarnkit::StringType::UuidString, Simple, 8 + 4},
        {"int32Array3", Kind::PTK_Int32, Smp::Uuid(), Array, 12},
        {"float64Array1", Kind::PTK_Float64, Smp::Uuid(), Array, 8},
        {"int16Array0", Kind::PTK_Int16, Smp::Uuid(), Array, 0},
        {"struct", Kind::PTK_None, Smp::Uuid(), Other, 12},
        {"opaque", Kind::PTK_None, tarnkit::Utils::GenerateUuid("testpkg::Opaque"), Other, 0},
    };
    for (const Case& c : cases) {
        Smp::IField* f = m1_->GetField(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->GetType()->GetPrimitiveTypeKind(), c.kind) << c.name;
        // A default Uuid in a case means its type's uuid is not checked.
        if (c.uuid != Smp::Uuid()) {
            EXPECT_EQ(f->GetType()->GetUuid(), c.uuid) << c.name;
        }
        // Each field must be exactly one of simple, array or neither, as its case says.
        EXPECT_EQ(dynamic_cast<Smp::ISimpleField*>(f) != nullptr, c.shape == Simple) << c.name;
        EXPECT_EQ(dynamic_cast<Smp::ISimpleArrayField*>(f) != nullptr, c.shape == Array) << c.name;
        Bytes bytes;
        f->Store(&bytes);
        EXPECT_EQ(bytes.data.size(), c.bytes) << c.name;
        EXPECT_EQ(f->GetView(), Smp::ViewKind::VK_All);
    }
    EXPECT_TRUE(m1_->GetField("inInt32")->IsInput());
    EXPECT_TRUE(m1_->GetField("outInt32")->IsOutput());
    EXPECT_NE(dynamic_cast<Smp::IOutputField*>(m1_->GetField("outInt32")), nullptr);
    EXPECT_EQ(dynamic_cast<Smp::IOutputField*>(m1_->GetField("inInt32")), nullptr);
    // The dotted field name and the slash path must resolve to the same field.
    EXPECT_EQ(m1_->GetField("struct.x"), field("/Models/m1/struct/x"));
}

TEST_F(FieldTest, SimpleValuesAreReadAndWritten) {
    // The package's initial values of m1.
    EXPECT_EQ(simple("/Models/m1/char8")->GetValue().value.char8Value, 'c');
    EXPECT_EQ(simple("/Models/m1/float64")->GetValue().value.float64Value, 2.5);
    EXPECT_STREQ(simple("/Models/m1/string8")->GetValue().value.string8Value, "text");
    simple("/Models/m1/int16")->SetValue(Smp::AnySimple(Kind::PTK_Int16, Smp::Int16(-3)));
    EXPECT_EQ(m1_->GetSimpleValue("int16").value.int16Value, -3);
    simple("/Models/m1/string8")->SetValue(Smp::AnySimple(Kind::PTK_String8, "other"));
    EXPECT_STREQ(simple("/Models/m1/string8")->GetValue().value.string8Value, "other");
    // A value whose kind differs from the field's is refused, for strings too.
    EXPECT_THROW(simple("/Models/m1/int16")->SetValue(Smp::AnySimple(Kind::PTK_Int32, 1)),
                 std::invalid_argument);
    EXPECT_THROW(simple("/Models/m1/string8")->SetValue(Smp::AnySimple(Kind::PTK_Int32, 1)),
                 std::invalid_argument);
}

TEST_F(FieldTest, ArrayValuesAreCopiedFromAnOffset) {
    Smp::ISimpleArrayField* a = array("/Models/m1/int32Array3");
    ASSERT_EQ(a->GetSize(), 3u);
    Smp::AnySimple values[2];
    // Count 2 from offset 1 copies elements 1 and 2 of the three.
    a->GetValues(2, values, 1);
    EXPECT_EQ(values[0].value.int32Value, 2);
    EXPECT_EQ(values[1].value.int32Value, 3);
    // Count 2 from offset 2 would need element 3 of a 3-element array, so it throws.
    EXPECT_THROW(a->GetValues(2, values, 2), std::out_of_range);
    EXPECT_THROW(a->GetValue(3), std::out_of_range);
    const Smp::AnySimple replacement[3] = {Smp::AnySimple(Kind::PTK_Int32, 7),
                                           Smp::AnySimple(Kind::PTK_Int32, 8),
                                           Smp::AnySimple(Kind::PTK_Int32, 9)};
    a->SetValues(3, replacement);
    EXPECT_EQ(a->GetValue(2).value.int32Value, 9);
    // A value of another kind anywhere changes nothing.
    const Smp::AnySimple mixed[2] = {Smp::AnySimple(Kind::PTK_Int32, 1),
                                     Smp::AnySimple(Kind::PTK_Float64, 2.0)};
    // The kinds are checked before anything is written: element 0 stays 7 rather than becoming 1.
    EXPECT_THROW(a->SetValues(2, mixed), std::invalid_argument);
    EXPECT_EQ(a->GetValue(0).value.int32Value, 7);
    EXPECT_EQ(array("/Models/m1/int16Array0")->GetSize(), 0u);
}

TEST_F(FieldTest, StoreThenRestoreGivesBackEveryValue) {
    const std::string file = ::testing::TempDir() + "kern_fields.bin";
    // Taken before Store, so these are the images the file must give back.
    const auto stored = images();
    simulator_->Store(file.c_str());

    // Change every field that holds a value.
    simulator_->GetScheduler()->AddImmediateEvent(entryPoint("/Models/m1/step"));
    // Running until a marker at time 0 has run lets the immediate step run first; int32 goes from
    // 32 to 33.
    runThrough(0);
    EXPECT_EQ(value("/Models/m1/int32").value.int32Value, 33);
    m1_->SetSimpleValue("char8", Smp::AnySimple(Kind::PTK_Char8, 'z'));
    m1_->SetSimpleValue("bool", Smp::AnySimple(Kind::PTK_Bool, false));
    m1_->SetSimpleValue("string8", Smp::AnySimple(Kind::PTK_String8, "a much longer text"));
    m1_->SetSimpleArrayValue("int32Array3", 1, Smp::AnySimple(Kind::PTK_Int32, 99));
    simple("/Models/m1/struct/y")->SetValue(Smp::AnySimple(Kind::PTK_Float64, 9.5));
    EXPECT_NE(images(), stored);

    simulator_->Restore(file.c_str());
    EXPECT_EQ(images(), stored);
    EXPECT_EQ(value("/Models/m1/int32").value.int32Value, 32);
    EXPECT_STREQ(value("/Models/m1/string8").value.string8Value, "text");
    std::remove(file.c_str());
}

TEST_F(FieldTest, RestoreOfAFileOfTheWrongSizeChangesNothing) {
    const std::string file = ::testing::TempDir() + "kern_short.bin";
    const std::string good = ::testing::TempDir() + "kern_good.bin";
    simulator_->Store(good.c_str());
    std::string content;
    {
        std::ifstream in(good, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Changed after the good file is stored, so a partial restore of it would show as a difference
    // from before.
    m1_->SetSimpleValue("int32", Smp::AnySimple(Kind::PTK_Int32, 5));
    const auto before = images();
    // A 3-byte prefix that is too short and a file that is 5 bytes too long; each must throw and
    // leave every image and the Standby state untouched.
    for (const std::string& wrong : {content.substr(0, 3), content + "extra"}) {
        // The temporary stream closes at the end of the statement, so the file is written in full
        // before Restore reads it.
        std::ofstream(file, std::ios::binary) << wrong;
        EXPECT_THROW(simulator_->Restore(file.c_str()), std::runtime_error);
        EXPECT_EQ(images(), before);
        EXPECT_EQ(simulator_->GetState(), Smp::SimulatorStateKind::SSK_Standby);
    }
    EXPECT_THROW(simulator_->Restore("/nonexistent/state.bin"), std::runtime_error);
    std::remove(file.c_str());
    std::remove(good.c_str());
}

TEST_F(FieldTest, OutputValuesFlowToConnectedInputs) {
    auto* output = dynamic_cast<Smp::IOutputField*>(field("/Models/m1/outInt32"));
    m1_->SetSimpleValue("outInt32", Smp::AnySimple(Kind::PTK_Int32, 5));
    output->Connect(field("/Models/m2/inInt32"));
    // After one step of m1, m2's input holds 33.
    EXPECT_EQ(value("/Models/m2/inInt32").value.int32Value, 5);  // pushed once on Connect

    simulator_->GetScheduler()->AddImmediateEvent(entryPoint("/Models/m1/step"));
    runThrough(0);
    EXPECT_EQ(value("/Models/m2/inInt32").value.int32Value, 33);

    // Targets of another kind, array, structure or string are refused with invalid_argument, and
    // so is a null target.
    for (const char* target : {"/Models/m2/float64", "/Models/m2/int32Array3", "/Models/m2/struct",
                               "/Models/m2/string8"}) {
        EXPECT_THROW(output->Connect(field(target)), std::invalid_argument) << target;
    }
    EXPECT_THROW(output->Connect(nullptr), std::invalid_argument);
}

// Gives the bytes it holds, in order.
class Image : public Smp::IStorageReader {
  public:
    explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}
    // Hands out the held bytes in order, advancing by each size asked for.
    void Restore(void* address, Smp::UInt64 size) override {
        std::memcpy(address, bytes_.data() + position_, size);
        position_ += size;
    }
    Smp::String8 GetStateVectorFileName() const override { return ""; }
    Smp::String8 GetStateVectorFilePath() const override { return ""; }

  private:
    std::string bytes_;
    std::size_t position_ = 0;
};

// A Bool and an array of four.
class Flags : public tarnkit::Model {
  public:
    // A model named "flags" with no parent; its fields are published under "flag" and "flags".
    Flags() : Model("flags", "", nullptr) {}
    void publish(Smp::IPublication* receiver) override {
        receiver->PublishField("flag", "", &flag);
        receiver->PublishArray("flags", "", 4, flags, Kind::PTK_Bool);
    }
    Smp::Bool flag = false;
    Smp::Bool flags[4] = {};
};

// The byte that a Bool holds.
unsigned byteOf(const Smp::Bool& value) {
    unsigned char byte = 0;
    std::memcpy(&byte, &value, 1);
    return byte;
}

using BoolFieldTest = KernelFixture;

// A Bool given any byte but 0 holds true as 1, so a model never holds a Bool of another value.
TEST_F(BoolFieldTest, HoldsZeroOrOneWhateverByteItIsRestoredFrom) {
    auto* model = new Flags();
    simulator_->AddModel(model);
    simulator_->Publish();
    const struct {
        char byte;
        unsigned held;
    } cases[] = {{'\x00', 0}, {'\x01', 1}, {'\x02', 1}, {'\x80', 1}, {'\xff', 1}};
    for (const auto& c : cases) {
        Image image(std::string(1, c.byte));
        model->GetField("flag")->Restore(&image);
        EXPECT_EQ(byteOf(model->flag), c.held) << static_cast<int>(c.byte);
    }
    // Restoring the bytes 0, 2, 0x7f, 1 into the array gives 0, 1, 1, 1.
    Image image(std::string("\x00\x02\x7f\x01", 4));
    model->GetField("flags")->Restore(&image);
    const unsigned held[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(byteOf(model->flags[i]), held[i]) << i;
    }
}

}  // namespace
}  // namespace kerntest
