/*
 * Tests what a LuaModel publishes when its publish hook calls m:Publish with a table of input,
 * output and state sections, and how Lua reads and writes C++ fields of every simple kind.
 * RecordingPublication plays the receiver: it accepts only Int64 and Float64 fields and simple
 * arrays, copies their values from the given address, and fails the test for any other kind.
 * LuaModelPublishTest builds a throwaway model for each table and compares the sorted records.
 * LuaModelValueTest builds a fresh simulator and AllKindsModel for each case, publishes it, runs
 * the configure hook and reports the single error logged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "ModelFixture.h"
#include "Smp/IPublication.h"
#include "model/LuaModel.h"
#include "tarnkit/Collection.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

// One field as the model published it, with the values found at its address.
struct Published {
    std::string name;
    Smp::PrimitiveTypeKind kind;
    bool array;
    std::vector<double> values;
    bool input;
    bool output;
    bool state;

    // Ordering looks only at name and then the input, output and state flags. Two fields both
    // named "same" therefore sort with the state one (input false) before the input one, whatever
    // order they were published in.
    bool operator<(const Published& other) const {
        return std::tie(name, input, output, state) <
               std::tie(other.name, other.input, other.output, other.state);
    }
    // Equality, unlike ordering, also compares kind, the array flag and every value.
    bool operator==(const Published& other) const {
        return std::tie(name, kind, array, values, input, output, state) ==
               std::tie(other.name, other.kind, other.array, other.values, other.input,
                        other.output, other.state);
    }
};

// gtest uses this to show mismatches. An array prints as its name with [], then its kind number,
// its values in braces such as { 1 2 3 }, and its flags as 0 or 1.
std::ostream& operator<<(std::ostream& os, const Published& p) {
    os << p.name << (p.array ? "[]" : "") << " kind " << static_cast<int>(p.kind) << " {";
    for (double v : p.values) {
        os << " " << v;
    }
    return os << " } in " << p.input << " out " << p.output << " state " << p.state;
}

// A receiver that records what is published to it and checks the description and view.
class RecordingPublication : public Smp::IPublication {
  public:
// Generates the overloads for every simple kind except Int64 and Float64. Each one only fails the
// test with the field's name, because a Lua model's fields must all be Int64 or Float64.
#define RECORD_FIELD(T)                                                                       \
    void PublishField(Smp::String8 name, Smp::String8 description, Smp::T* address,           \
                      Smp::ViewKind view, Smp::Bool state, Smp::Bool input, Smp::Bool output) \
        override {                                                                            \
        refuse(name);                                                                         \
        (void)address, (void)description, (void)view, (void)state, (void)input, (void)output; \
    }
    RECORD_FIELD(Char8)
    RECORD_FIELD(Bool)
    RECORD_FIELD(Int8)
    RECORD_FIELD(UInt8)
    RECORD_FIELD(Int16)
    RECORD_FIELD(UInt16)
    RECORD_FIELD(Int32)
    RECORD_FIELD(UInt32)
    RECORD_FIELD(UInt64)
    RECORD_FIELD(Float32)
#undef RECORD_FIELD

    void PublishField(Smp::String8 name, Smp::String8 description, Smp::Int64* address,
                      Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                      Smp::Bool output) override {
        // A single Int64 is recorded as a non-array with count 1, so its one value is read at
        // address[0].
        record(name, description, Smp::PrimitiveTypeKind::PTK_Int64, false, 1, address, view, state,
               input, output);
    }
    void PublishField(Smp::String8 name, Smp::String8 description, Smp::Float64* address,
                      Smp::ViewKind view, Smp::Bool state, Smp::Bool input,
                      Smp::Bool output) override {
        record(name, description, Smp::PrimitiveTypeKind::PTK_Float64, false, 1, address, view,
               state, input, output);
    }
    // Fields published with a type UUID are refused like the other kinds.
    void PublishField(Smp::String8 name, Smp::String8, void*, const Smp::Uuid&, Smp::ViewKind,
                      Smp::Bool, Smp::Bool, Smp::Bool) override {
        refuse(name);
    }
    void PublishArray(Smp::String8 name, Smp::String8 description, Smp::Int64 count, void* address,
                      Smp::PrimitiveTypeKind kind, Smp::ViewKind view, Smp::Bool state,
                      Smp::Bool input, Smp::Bool output) override {
        // Arrays pass their own kind and count through to record, unchanged.
        record(name, description, kind, true, count, address, view, state, input, output);
    }
    // A structure is refused and gets a null receiver in return.
    Smp::IPublication* PublishStructure(Smp::String8 name, Smp::String8, Smp::ViewKind, Smp::Bool,
                                        Smp::Bool, Smp::Bool) override {
        refuse(name);
        return nullptr;
    }
    Smp::IField* GetField(Smp::String8) const override {
        return nullptr;
    }
    const Smp::FieldCollection* GetFields() const override {
        // Lookups always find nothing: the recorder keeps its fields only in fields_.
        return &noFields_;
    }

    // Returns a sorted copy, so checks do not depend on the order in which Lua's table traversal
    // published the fields.
    std::vector<Published> sorted() const {
        std::vector<Published> result = fields_;
        std::sort(result.begin(), result.end());
        return result;
    }
    // One address per recorded field, in publication order, used to check that storage is
    // distinct.
    std::vector<const void*> addresses;

  private:
    // ADD_FAILURE marks the test failed but lets the publication carry on.
    static void refuse(Smp::String8 name) {
        ADD_FAILURE() << "unexpected field kind: " << name;
    }

    void record(Smp::String8 name, Smp::String8 description, Smp::PrimitiveTypeKind kind,
                bool array, Smp::Int64 count, const void* address, Smp::ViewKind view, bool state,
                bool input, bool output) {
        // Every field must be published with an empty description and view VK_All.
        EXPECT_STREQ(description, "");
        EXPECT_EQ(view, Smp::ViewKind::VK_All);
        Published p{name, kind, array, {}, input, output, state};
        // Values are widened to double so both kinds fit in one vector. Int64 max becomes
        // 9223372036854775808.0, and the expected values are converted the same way, so they still
        // compare equal.
        for (Smp::Int64 i = 0; i < count; ++i) {
            p.values.push_back(kind == Smp::PrimitiveTypeKind::PTK_Int64
                                   ? static_cast<double>(static_cast<const Smp::Int64*>(address)[i])
                                   : static_cast<const Smp::Float64*>(address)[i]);
        }
        fields_.push_back(p);
        // Pushed together with fields_, so addresses[i] belongs to the i-th field published.
        addresses.push_back(address);
    }

    std::vector<Published> fields_;
    // Stays empty, so GetFields has a collection to point to.
    tarnkit::Collection<Smp::IField> noFields_;
};

constexpr auto _int = Smp::PrimitiveTypeKind::PTK_Int64;
constexpr auto _float = Smp::PrimitiveTypeKind::PTK_Float64;

class LuaModelPublishTest : public ModelFixture {
  protected:
    // What a model's publish hook calling Publish with the table (a Lua expression) publishes
    // and logs (each error's text before its traceback).
    struct Outcome {
        std::vector<Published> fields;
        std::vector<std::string> logged;
    };
    // Each call clears the log and writes publish.lua with the table in its hook. It then creates
    // a local model named by "m<n>=<path>", where n counts up per call, and keeps only what that
    // model published and logged. The model is destroyed on return.
    Outcome publishWith(const std::string& table) {
        recorder_->ClearRecords();
        LuaModel model(("m" + std::to_string(++models_) + "=" +
                        writeScript("publish.lua", "model = { publish = function(m) m:Publish(" +
                                                       table + ") end }"))
                           .c_str(),
                       "", models());
        RecordingPublication publication;
        // Publishing runs the Lua hook, which calls m:Publish and so reaches the recorder.
        model.Publish(&publication);
        Outcome outcome{publication.sorted(), {}};
        for (const kern::LogRecord& record : errors()) {
            // Only the text before each traceback is kept, so cases compare stable messages.
            outcome.logged.push_back(beforeTraceback(record.message));
        }
        return outcome;
    }

  private:
    int models_ = 0;
};

// Publish, as called from the publish hook: the fields it makes and the error it logs.
TEST_F(LuaModelPublishTest, PublicationCases) {
    // The same text applies whenever a later element of an Int64 array is a float, including a
    // float with no fraction such as 2.0.
    const std::string integerError =
        "stack index -1, expected number, received number: not a numeric type that fits exactly "
        "an integer (number maybe has significant decimals) ";
    // An array takes its kind from its first element: {1.5, 2} is Float64, but {1, 2.5} and {1,
    // 2.0} fail as Int64. A one-element table such as {7} gives a plain field. Strings, booleans,
    // functions, empty tables and tables starting with a string are skipped silently, as are
    // unknown or differently cased sections. Sections run in the order input, output, state, and a
    // failure stops the hook, so in the mixed case a is published and c is not.
    const struct {
        const char* table;
        std::vector<Published> fields;
        std::string error;  // the logged text before the traceback; "" for none
    } cases[] = {
        {R"({input = {count = 0, gain = 1.5, samples = {1, 2, 3}, weights = {0.5, 1},
             label = "x", on = true, empty = {}, f = print, first = {"a", 1}}})",
         {{"count", _int, false, {0}, true, false, false},
          {"gain", _float, false, {1.5}, true, false, false},
          {"samples", _int, true, {1, 2, 3}, true, false, false},
          {"weights", _float, true, {0.5, 1}, true, false, false}},
         ""},
        {"{state = {one = {7}}}", {{"one", _int, false, {7}, false, false, true}}, ""},
        {"{output = {mixed = {1.5, 2}}}",
         {{"mixed", _float, true, {1.5, 2}, false, true, false}},
         ""},
        {"{output = {mixed = {1, 2.5}}}", {}, integerError},
        {"{state = {integral = {1, 2.0}}}", {}, integerError},
        {"{state = {bad = {1.5, 'x'}}}",
         {},
         "stack index -1, expected number, received string: not a numeric type "},
        {"{input = {5}}", {}, "stack index -1, expected string, received number"},
        {"{input = 5}",
         {},
         "stack index -1, expected table, received number: value is not a table or a userdata "
         "that can behave like one (type check failed in constructor)"},
        {"{}", {}, ""},
        {"{other = {a = 1}, Input = {b = 2}}", {}, ""},
        {"{input = {same = 1}, state = {same = 2.5}}",
         {{"same", _float, false, {2.5}, false, false, true},
          {"same", _int, false, {1}, true, false, false}},
         ""},
        {"{input = {a = 1}, output = {b = {1, 2.0}}, state = {c = 3}}",
         {{"a", _int, false, {1}, true, false, false}},
         integerError},
        {"{state = {big = math.maxinteger, neg = {-1, math.mininteger}}}",
         {{"big",
           _int,
           false,
           {static_cast<double>(std::numeric_limits<Smp::Int64>::max())},
           false,
           false,
           true},
          {"neg",
           _int,
           true,
           {-1, static_cast<double>(std::numeric_limits<Smp::Int64>::min())},
           false,
           false,
           true}},
         ""},
    };
    // Each table gets its own model, so fields or errors from one case never carry into the next.
    for (const auto& c : cases) {
        const Outcome outcome = publishWith(c.table);
        EXPECT_EQ(outcome.fields, c.fields) << c.table;
        // A case with no error expects no logged lines at all, not an empty message.
        EXPECT_EQ(outcome.logged,
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
            << c.table;
    }
}

// A userdata in place of a field table is walked through its __pairs metamethod: the bound
// types' own refuses to walk them, and a userdata without one is refused; both are logged like
// any failed hook. A __pairs that gives pairs publishes them.
TEST_F(LuaModelPublishTest, AUserdataInPlaceOfAFieldTable) {
    const std::string uuid = "Smp.Uuid('01234567-89ab-cdef-0123-456789abcdef')";
    // Builds sol's refusal for a bound type that has no container traits, with the type's name
    // spliced in.
    const auto notContainer = [](const std::string& type) {
        return "sol: cannot call '__pairs/pairs' on type 'sol::as_container_t<" + type +
               ">': it is not recognized as a container";
    };
    // Uuid values, the parent object and the model itself are bound types whose pairs sol refuses.
    // A Uuid whose metatable is removed, or replaced by one without __pairs, gets the model's own
    // refusal instead, which names the key and either "userdata" or the metatable's __name.
    const struct {
        std::string value;
        std::string error;  // "KEY" stands for the key it is under
    } values[] = {
        {uuid, notContainer("Smp::Uuid")},
        {"m.Parent", notContainer("Smp::IObject")},
        {"m", notContainer("corvanite::lua::LuaModel")},
        {"debug.setmetatable(" + uuid + ", nil)",
         "Publish: the value under \"KEY\" is a userdata (userdata) without __pairs: its pairs "
         "can't be walked"},
        {"debug.setmetatable(" + uuid + ", {__name = 'Opaque'})",
         "Publish: the value under \"KEY\" is a userdata (Opaque) without __pairs: its pairs can't "
         "be walked"},
    };
    // Every value is tried under each of the three sections, since each section walks its table
    // separately.
    const char* const keys[] = {"input", "output", "state"};
    for (const char* key : keys) {
        for (const auto& v : values) {
            const std::string table = std::string("{") + key + " = " + v.value + "}";
            std::string error = v.error;
            const std::size_t at = error.find("KEY");
            if (at != std::string::npos) {
                // The three letters of the placeholder are replaced by the section's name.
                error.replace(at, 3, key);
            }
            const Outcome outcome = publishWith(table);
            // A refused section publishes nothing and logs exactly one error.
            EXPECT_EQ(outcome.fields, std::vector<Published>{}) << table;
            EXPECT_EQ(outcome.logged, std::vector<std::string>{error}) << table;
        }
        const std::string key_(key);
        // This __pairs returns next over a plain table, so walking the userdata publishes count as
        // an Int64 and gain as a Float64 array, flagged by the section they sit under.
        const Outcome walked = publishWith(
            "{" + key_ + " = debug.setmetatable(" + uuid +
            ", {__pairs = function() return next, {count = 3, gain = {0.5, 1}}, nil end})}");
        EXPECT_EQ(walked.logged, std::vector<std::string>{}) << key;
        const bool input = key_ == "input";
        const bool output = key_ == "output";
        const bool state = key_ == "state";
        EXPECT_EQ(walked.fields,
                  (std::vector<Published>{{"count", _int, false, {3}, input, output, state},
                                          {"gain", _float, true, {0.5, 1}, input, output, state}}))
            << key;
    }
}

// Every publication has storage of its own, filled with its initial values.
TEST_F(LuaModelPublishTest, StorageOfItsOwn) {
    // The hook calls Publish 50 times with two new fields each time, so the recorder sees 100
    // addresses.
    LuaModel* model = addModel("store", R"(
        model = {
            publish = function(m)
                for i = 1, 50 do m:Publish{ state = { ["f" .. i] = i, ["a" .. i] = {i, -i} } } end
            end,
        }
    )");
    RecordingPublication publication;
    model->Publish(&publication);
    std::vector<const void*> addresses = publication.addresses;
    ASSERT_EQ(addresses.size(), 100u);
    std::sort(addresses.begin(), addresses.end());
    // After sorting, equal addresses would sit next to each other, so finding no adjacent pair
    // shows every field has distinct storage.
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
    const std::vector<Published> fields = publication.sorted();
    // Names compare as strings, so a1 comes first and f9 comes last, because '9' is greater than
    // '5' in "f50".
    EXPECT_EQ(fields.front(), (Published{"a1", _int, true, {1, -1}, false, false, true}));
    EXPECT_EQ(fields.back(), (Published{"f9", _int, false, {9}, false, false, true}));
}

TEST_F(LuaModelPublishTest, PublishBeforeAnyReceiverIsAnError) {
    LuaModel* model = addModel("early", R"(
        model = { configure = function(m) m:Publish{ state = { x = 1 } } end }
    )");
    // configure runs before anything was published, so m:Publish has no receiver. The hook's
    // failure is logged, not thrown out of call.
    model->call("configure");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].message.find("Publish"), std::string::npos);
}

// A model with C++ fields of every simple kind beside its Lua ones.
class AllKindsModel : public LuaModel {
  public:
    using LuaModel::LuaModel;

    // Publishes the Lua fields first and then eleven C++ members by address, so m.name in Lua
    // reads and writes these members directly.
    void publish(Smp::IPublication* receiver) override {
        LuaModel::publish(receiver);
        receiver->PublishField("b", "", &b);
        receiver->PublishField("i8", "", &i8);
        receiver->PublishField("u8", "", &u8);
        receiver->PublishField("i16", "", &i16);
        receiver->PublishField("u16", "", &u16);
        receiver->PublishField("i32", "", &i32);
        receiver->PublishField("u32", "", &u32);
        receiver->PublishField("i64", "", &i64);
        receiver->PublishField("u64", "", &u64);
        receiver->PublishField("f32", "", &f32);
        receiver->PublishField("f64", "", &f64);
    }

    Smp::Bool b = true;
    Smp::Int8 i8 = -8;
    Smp::UInt8 u8 = 200;
    Smp::Int16 i16 = -16;
    Smp::UInt16 u16 = 60000;
    Smp::Int32 i32 = -32;
    Smp::UInt32 u32 = 4000000000u;
    Smp::Int64 i64 = -64;
    // Starts at the largest Int64, which is the largest UInt64 that Lua can still read back as an
    // integer.
    Smp::UInt64 u64 = std::numeric_limits<Smp::Int64>::max();
    Smp::Float32 f32 = 0.5f;
    Smp::Float64 f64 = 2.25;
};

class LuaModelValueTest : public ModelFixture {
  protected:
    // A model, in a simulator of its own, whose configure hook runs the Lua statements; it has
    // gone through the Publish phase.
    AllKindsModel* published(const std::string& statements) {
        // A new simulator for each case means each model holds only its own configure statements,
        // and values.lua can be rewritten freely.
        newSimulator();
        const std::string path =
            writeScript("values.lua", "model = { configure = function(m) " + statements + " end }");
        auto* model = new AllKindsModel(("v=" + path).c_str(), "", models());
        simulator_->AddModel(model);
        // Publishing here binds the fields, so the hook can reach them by name when configure runs
        // later.
        simulator_->Publish();
        return model;
    }

    // Runs the configure hook and gives the one error it logged ("" for none).
    std::string configure(AllKindsModel* model) {
        // Cleared first so that only this hook's errors are counted.
        recorder_->ClearRecords();
        model->call("configure");
        const std::vector<kern::LogRecord> logged = errors();
        if (logged.empty()) {
            return "";
        }
        // More than one error is reported as a count, such as "2 errors", so a case cannot pass by
        // matching only the first error.
        return logged.size() == 1 ? beforeTraceback(logged[0].message)
                                  : std::to_string(logged.size()) + " errors";
    }
};

// Reads give booleans, integers and numbers by the field's kind.
TEST_F(LuaModelValueTest, ReadsByKind) {
    // check compares both the value and math.type (type for booleans). Every integer kind must
    // come back as a Lua integer and both float kinds as floats, and f32's 0.5 is exact in single
    // precision.
    EXPECT_EQ(configure(published(R"(
        local function check(name, kind, expected)
            local v = m[name]
            local got = math.type(v) or type(v)
            if got ~= kind or v ~= expected then
                error(name .. ": " .. got .. " " .. tostring(v), 0)
            end
        end
        check("b", "boolean", true)
        check("i8", "integer", -8)
        check("u8", "integer", 200)
        check("i16", "integer", -16)
        check("u16", "integer", 60000)
        check("i32", "integer", -32)
        check("u32", "integer", 4000000000)
        check("i64", "integer", -64)
        check("u64", "integer", math.maxinteger)
        check("f32", "float", 0.5)
        check("f64", "float", 2.25)
    )")),
              "");
}

// Writes convert by the field's kind; a refused value leaves the field as it was.
TEST_F(LuaModelValueTest, WritesByKind) {
    const std::string integerError =
        "stack index -1, expected number, received %s: not a numeric type that fits exactly "
        "an integer (number maybe has significant decimals) ";
    // Puts the received type into the template; for example, the string '7' gives "received
    // string".
    auto integerRefused = [&](const std::string& received) {
        std::string text = integerError;
        return text.replace(text.find("%s"), 2, received);
    };
    const std::string numberRefused =
        "stack index -1, expected number, received string: not a numeric type ";
    // Integer writes wrap to the field's width instead of failing: 300 − 256 is 44 in i8, −129 +
    // 256 is 127, 70000 − 65536 is 4464 in i16, 2^32 + 1 gives 1 in i32, and −1 gives each
    // unsigned kind's maximum. Integer kinds refuse floats, even 2.0, and strings. b accepts only
    // booleans. Float kinds take integers but refuse numeric strings, and an integer written to
    // f64 reads back as a float.
    const struct {
        const char* statement;
        std::string error;  // "" when the write succeeds
        bool (*stored)(const AllKindsModel&);
    } cases[] = {
        {"m.b = false", "", [](const AllKindsModel& m) { return !m.b; }},
        {"m.b = 1", "stack index -1, expected boolean, received number",
         [](const AllKindsModel& m) { return m.b; }},
        {"m.b = nil", "stack index -1, expected boolean, received nil",
         [](const AllKindsModel& m) { return m.b; }},
        {"m.i8 = 300", "", [](const AllKindsModel& m) { return m.i8 == 44; }},
        {"m.i8 = -129", "", [](const AllKindsModel& m) { return m.i8 == 127; }},
        {"m.u8 = -1", "", [](const AllKindsModel& m) { return m.u8 == 255; }},
        {"m.i16 = 70000", "", [](const AllKindsModel& m) { return m.i16 == 4464; }},
        {"m.u16 = -1", "", [](const AllKindsModel& m) { return m.u16 == 65535; }},
        {"m.i32 = 4294967297", "", [](const AllKindsModel& m) { return m.i32 == 1; }},
        {"m.u32 = -1", "", [](const AllKindsModel& m) { return m.u32 == 4294967295u; }},
        {"m.i64 = 3", "", [](const AllKindsModel& m) { return m.i64 == 3; }},
        {"m.i64 = 2.0", integerRefused("number"),
         [](const AllKindsModel& m) { return m.i64 == -64; }},
        {"m.i32 = '7'", integerRefused("string"),
         [](const AllKindsModel& m) { return m.i32 == -32; }},
        {"m.u64 = -1", "",
         [](const AllKindsModel& m) { return m.u64 == std::numeric_limits<Smp::UInt64>::max(); }},
        {"m.f32 = 0.1", "", [](const AllKindsModel& m) { return m.f32 == 0.1f; }},
        {"m.f32 = 3", "", [](const AllKindsModel& m) { return m.f32 == 3.0f; }},
        {"m.f64 = 3", "", [](const AllKindsModel& m) { return m.f64 == 3.0; }},
        {"m.f64 = '1.5'", numberRefused, [](const AllKindsModel& m) { return m.f64 == 2.25; }},
        {"m.f64 = 3 assert(math.type(m.f64) == 'float', 'read back as a float')", "",
         [](const AllKindsModel& m) { return m.f64 == 3.0; }},
    };
    // A fresh model for each case means a refused write can be checked against the member's
    // initial value.
    for (const auto& c : cases) {
        AllKindsModel* model = published(c.statement);
        EXPECT_EQ(configure(model), c.error) << c.statement;
        // stored checks the C++ member directly, not a read back through Lua.
        EXPECT_TRUE(c.stored(*model)) << c.statement;
    }
}

// A UInt64 above the largest Lua integer cannot be read; the binding reports the exception.
TEST_F(LuaModelValueTest, LargeUnsignedReadIsRefused) {
    // The hook reads u64 into i64. u64 is set afterwards to 2^63, one above the largest Lua
    // integer, before configure runs, so the hook sees the new value.
    AllKindsModel* model = published("m.i64 = m.u64");
    model->u64 = static_cast<Smp::UInt64>(std::numeric_limits<Smp::Int64>::max()) + 1;
    ::testing::internal::CaptureStderr();
    // The failed read is logged with the binding's exception text, and sol also prints its
    // exception line to standard error.
    EXPECT_EQ(configure(model), "integer value will be misrepresented in lua");
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(standardError.find(
                  "[sol3] An exception occurred: integer value will be misrepresented in lua"),
              std::string::npos)
        << standardError;
    // The read fails before the assignment, so i64 keeps its initial −64.
    EXPECT_EQ(model->i64, -64);
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
