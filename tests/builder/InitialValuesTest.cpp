/*
 * Tests how the builder's configure step writes initial field values from the Lua configuration
 * into published components. The fixture builds one AllKinds model with a Leaf child and exposes
 * the kept configuration as the global CFG, so each test can rewrite CFG.components.a and run
 * configure again. The cases cover converting Lua numbers into each SMP simple type, arrays,
 * children reached through containers, lookup by name, log lines for entries that match nothing,
 * and the exact error texts for values of the wrong type. Errors are read through errorOf and log
 * lines through takeLog.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "BuilderFixture.h"
#include "Smp/AnySimple.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

// Endings of the expected error texts, after the "stack index N, expected T, received U" part. The
// comparisons are exact, so each ending must match the raised text character for character,
// including the trailing space of the two numeric ones.
const std::string _tableError =
    ": value is not a table or a userdata that can behave like one (type check failed in "
    "constructor)";
const std::string _numberError = ": not a numeric type ";
const std::string _integerError =
    ": not a numeric type that fits exactly an integer (number maybe has significant decimals) ";

// One component of every kind, "/Models/a", with a leaf in its container "children"; the
// fields are published, and each test rewrites the entry of "a" in the kept table.
class InitialValuesTest : public BuilderFixture {
  protected:
    InitialValuesTest() {
        build(R"({ libraries = { PKG }, components = {
            a = { type = "testpkg::AllKinds", children = { c = { type = "testpkg::Leaf" } } } } })");
        // CFG is the same table that configure reads later, so a script change made through CFG
        // shows up in the next builder_->configure() run.
        lua_["CFG"] = configuration_;
        simulator_->Publish();
    }

    // Replaces the entry of "a" by one holding the given keys, then runs the Configure hook.
    void configureA(const std::string& keys) {
        // The keys are pasted into Lua source as they are, so they must be valid table-constructor
        // fields. The whole entry is replaced, so keys from an earlier call are gone, but the
        // values they wrote stay on the component.
        lua_.script("CFG.components.a = { type = 'testpkg::AllKinds', " + keys + " }");
        builder_->configure();
    }
    std::string value(const std::string& path, const char* field) {
        return Smp::toString(component(path)->GetSimpleValue(field));
    }
    std::string element(const char* field, Smp::UInt64 index) {
        return Smp::toString(component("/Models/a")->GetSimpleArrayValue(field, index));
    }
};

// Numbers wrap to the field's width and decimals are cut toward zero. For example, int8 = 200
// gives 200 - 256 = -56, uint8 = 256 gives 0, and int8 = -1.9 gives -1. The int64 case expects
// 2^53 + 1 to come back as 2^53, as if it went through a double. char8 keeps only the first
// character of 'AB'.
TEST_F(InitialValuesTest, SimpleValuesOfEveryKind) {
    const struct {
        const char* keys;
        const char* field;
        const char* text;
    } cases[] = {
        {"int8 = 200", "int8", "-56"},
        {"int8 = -1.9", "int8", "-1"},
        {"uint8 = -1", "uint8", "255"},
        {"uint8 = 256", "uint8", "0"},
        {"int16 = 40000", "int16", "-25536"},
        {"uint16 = -1", "uint16", "65535"},
        {"int32 = 2.9", "int32", "2"},
        {"uint32 = -1", "uint32", "4294967295"},
        {"int64 = 9007199254740993", "int64", "9007199254740992"},
        {"uint64 = -1", "uint64", "18446744073709551615"},
        {"uint64 = 2^63", "uint64", "9223372036854775808"},
        {"float32 = 1.5", "float32", "1.5"},
        {"float64 = 0.25", "float64", "0.25"},
        {"bool = true", "bool", "true"},
        {"bool = false", "bool", "false"},
        {"char8 = 'AB'", "char8", "A"},
        {"string8 = 'hello'", "string8", "hello"},
        {"duration = 1.5e9", "duration", "1500000000"},
        {"datetime = -3.7", "datetime", "-3"},
    };
    // Each case checks only its own field. Values written by earlier cases stay on the component.
    for (const auto& c : cases) {
        configureA(c.keys);
        EXPECT_EQ(value("/Models/a", c.field), c.text) << c.keys;
    }
}

// With the module's usertypes in the state, an SMP object stands for its IObject address.
TEST_F(InitialValuesTest, AnObjectGivesItsAddressToAUInt64) {
    // Loads the corvanite_lua module from the build's module directory, so its usertypes are
    // registered in this state before SIM and LEAF are set.
    lua_.open_libraries(sol::lib::package);
    lua_["package"]["cpath"] = CORVANITE_LUA_MODULE_DIR "/?.so";
    lua_.script("require 'corvanite_lua'");
    lua_["SIM"] = simulator_;
    lua_["LEAF"] = component("/Models/a/children/c");
    // The expected text is the pointer printed as a decimal integer, which is how the uint64 field
    // prints it.
    const auto address = [](Smp::IObject* object) {
        return std::to_string(reinterpret_cast<std::uintptr_t>(object));
    };
    configureA("uint64 = SIM");
    EXPECT_EQ(value("/Models/a", "uint64"), address(simulator_));
    configureA("uint64 = LEAF");
    EXPECT_EQ(value("/Models/a", "uint64"), address(component("/Models/a/children/c")));
    // Only the uint64 field takes an object. The int64 field refuses it with a type error. The
    // check matches only the start of the message, because the name of the received type follows.
    const std::string error = errorOf([&] { configureA("int64 = SIM"); });
    EXPECT_EQ(error.rfind("stack index -1, expected number, received ", 0), 0u) << error;
}

TEST_F(InitialValuesTest, AnEmptyTextGivesTheZeroByte) {
    // Writing 'A' first means the empty text has to overwrite a nonzero byte, not just leave the
    // field as it was.
    configureA("char8 = 'A'");
    configureA("char8 = ''");
    EXPECT_EQ(component("/Models/a")->GetSimpleValue("char8").value.char8Value, '\0');
}

// Each case fails on one key. opaque has no primitive type. The array gets two elements for three
// slots. A __len that returns 2.5 is not an integer. A __len that raises gives its own text back.
// A numeric key ([3]) and a child keyed by number both fail the string check on the name. A
// container given a number fails the table check.
TEST_F(InitialValuesTest, Failures) {
    const struct {
        const char* keys;
        std::string error;
    } cases[] = {
        {"bool = 0", "stack index -1, expected boolean, received number"},
        {"bool = 'true'", "stack index -1, expected boolean, received string"},
        {"int32 = '5'", "stack index -1, expected number, received string" + _numberError},
        {"float64 = {}", "stack index -1, expected number, received table" + _numberError},
        {"string8 = 5", "stack index -1, expected string, received number"},
        {"char8 = true", "stack index -1, expected string, received boolean"},
        {"opaque = 1", "No primitive type Found"},
        {"int32Array3 = { 1, 2 }", "Lua table size does not match array size"},
        {"int32Array3 = setmetatable({}, { __len = function() return 2.5 end })",
         "stack index -1, expected number, received number" + _integerError},
        {"int32Array3 = setmetatable({}, { __len = function() error('no length', 0) end })",
         "no length"},
        {"[3] = 1", "stack index -1, expected string, received number"},
        {"children = 4", "stack index -1, expected table, received number" + _tableError},
        {"children = { {} }", "stack index -1, expected string, received number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { configureA(c.keys); }), c.error) << c.keys;
    }
}

// When the value is not a table, the error names its real stack position instead of -1.
TEST_F(InitialValuesTest, ValuesThatAreNoTableNameTheirPosition) {
    for (const char* keys : {"int32Array3 = 7", "children = { c = 'leaf' }"}) {
        const std::string error = errorOf([&] { configureA(keys); });
        EXPECT_EQ(error.rfind("stack index ", 0), 0u) << error;
        EXPECT_EQ(error.find("stack index -1"), std::string::npos) << error;
        EXPECT_NE(error.find(_tableError), std::string::npos) << error;
    }
}

// 5.5 is cut to 5. The empty table fits the zero-length array. The metatable case shows Lua
// positions starting at 1: field element 0 is read from __index(_, 1), giving 0.5.
TEST_F(InitialValuesTest, ArraysTakeTablesOfTheirSize) {
    configureA(
        "int32Array3 = { 4, 5.5, -6 }, int16Array0 = {},"
        " float64Array1 = setmetatable({}, { __len = function() return 1 end,"
        " __index = function(_, i) return i * 0.5 end })");
    EXPECT_EQ(element("int32Array3", 0), "4");
    EXPECT_EQ(element("int32Array3", 1), "5");
    EXPECT_EQ(element("int32Array3", 2), "-6");
    EXPECT_EQ(element("float64Array1", 0), "0.5");
}

// A wrong size is found before any element is written, so element 0 keeps 1. A bad second element
// stops the write after the first one, leaving 7, 2, 3.
TEST_F(InitialValuesTest, AWrongSizeWritesNothingAndABadElementStopsTheWrite) {
    configureA("int32Array3 = { 1, 2, 3 }");
    EXPECT_NE(errorOf([&] { configureA("int32Array3 = { 7, 8 }"); }), "");
    EXPECT_EQ(element("int32Array3", 0), "1");
    EXPECT_EQ(errorOf([&] { configureA("int32Array3 = { 7, 'x', 9 }"); }),
              "stack index -1, expected number, received string" + _numberError);
    EXPECT_EQ(element("int32Array3", 0), "7");
    EXPECT_EQ(element("int32Array3", 1), "2");
    EXPECT_EQ(element("int32Array3", 2), "3");
}

TEST_F(InitialValuesTest, ChildrenAreReachedThroughTheirContainers) {
    // ghost matches no child of a. The write of c still goes ahead.
    configureA(
        "children = { c = { type = 'testpkg::Leaf', value = 9 },"
        " ghost = { type = 'testpkg::Leaf', value = 1 } }");
    EXPECT_EQ(value("/Models/a/children/c", "value"), "9");
    EXPECT_EQ(
        errorOf([&] { configureA("children = { c = { type = 'testpkg::Leaf', value = 'x' } }"); }),
        "stack index -1, expected number, received string" + _numberError);
}

// The new entry of a has no int32 key, so int32 keeps the 5 from the first run. description and
// unknown write nothing. Both runs with ghost log it once each, including the one that fails on
// the numeric key [1].
TEST_F(InitialValuesTest, NamesOfNothingAndTheEntrysOwnKeysWriteNothing) {
    configureA("int32 = 5");
    lua_.script("CFG.components.ghost = { type = 'testpkg::Leaf', value = 1, [1] = 2 }");
    EXPECT_NE(errorOf([&] { builder_->configure(); }), "");
    lua_.script("CFG.components.ghost = { type = 'testpkg::Leaf', value = 1, unknown = {} }");
    configureA("description = 'd', unknown = 'nothing'");
    EXPECT_EQ(value("/Models/a", "int32"), "5");
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"2 No component found for the initial values of ghost",
                                        "2 No component found for the initial values of ghost"}));
}

// A key that leads to no component is logged; a key name=script finds the model by its name.
TEST_F(InitialValuesTest, EntriesFindTheirComponentByNameAndTheOthersAreLogged) {
    // The key 'c=x' finds the child c by the part before '='. Later, 'a=script.lua' finds
    // /Models/a the same way, and nothing is logged for it.
    configureA(
        "children = { ghost = { type = 'testpkg::Leaf', value = 1 },"
        " ['c=x'] = { type = 'testpkg::Leaf', value = 4 } }");
    EXPECT_EQ(value("/Models/a/children/c", "value"), "4");
    EXPECT_EQ(takeLog(),
              std::vector<std::string>{"2 No component found for the initial values of ghost"});
    lua_.script("CFG.components['a=script.lua'] = { type = 'testpkg::AllKinds', int32 = 9 }");
    lua_.script("CFG.components.a = nil");
    builder_->configure();
    EXPECT_EQ(value("/Models/a", "int32"), "9");
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

// A NUL byte is refused in a field name, a child name and a component name alike. The message
// shows it as the escape \0.
TEST_F(InitialValuesTest, NamesHoldingANulByteAreRefused) {
    EXPECT_EQ(errorOf([&] { configureA("int32 = 1, ['int32\\0x'] = 2"); }),
              "The name \"int32\\0x\" holds a NUL byte");
    EXPECT_EQ(errorOf([&] { configureA("children = { ['c\\0'] = { type = 'testpkg::Leaf' } }"); }),
              "The name \"c\\0\" holds a NUL byte");
    lua_.script("CFG.components = { ['a\\0'] = { type = 'testpkg::AllKinds' } }");
    EXPECT_EQ(errorOf([&] { builder_->configure(); }), "The name \"a\\0\" holds a NUL byte");
}

using ServiceValuesTest = BuilderFixture;

TEST_F(ServiceValuesTest, AServiceGetsItsInitialValues) {
    // A service is found under /Services. Publish must come before configure so the gain field can
    // be looked up.
    build(
        "{ libraries = { PKG }, components = { svc = { type = 'testpkg::Service', gain = 4.5 } } "
        "}");
    simulator_->Publish();
    builder_->configure();
    EXPECT_EQ(Smp::toString(component("/Services/svc")->GetSimpleValue("gain")), "4.5");
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

// configure reads the table as it is at each run. The change through CFG reaches the component
// without rebuilding.
TEST_F(InitialValuesTest, EachRunWritesTheTableAsItIsThen) {
    configureA("int32 = 1");
    EXPECT_EQ(value("/Models/a", "int32"), "1");
    lua_.script("CFG.components.a.int32 = 2");
    builder_->configure();
    EXPECT_EQ(value("/Models/a", "int32"), "2");
}

// An entry must be a table, an entry without type fails the string check on the nil type, and a
// missing components table fails the table check.
TEST_F(InitialValuesTest, TheComponentsTableAndItsEntriesAreChecked) {
    lua_.script("CFG.components = { a = 5 }");
    EXPECT_NE(errorOf([&] { builder_->configure(); }).find(_tableError), std::string::npos);
    lua_.script("CFG.components = { a = { int32 = 3 } }");
    EXPECT_EQ(errorOf([&] { builder_->configure(); }),
              "stack index -1, expected string, received nil");
    lua_.script("CFG.components = nil");
    EXPECT_EQ(errorOf([&] { builder_->configure(); }),
              "stack index -1, expected table, received nil" + _tableError);
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
