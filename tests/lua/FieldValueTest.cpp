// Array field values set from Lua, checked element by element on the SMP side.
#include <gtest/gtest.h>

#include <sol/sol.hpp>
#include <string>
#include <vector>

#include "Smp/ISimpleArrayField.h"
#include "binding/LuaApi.h"

namespace {

class FieldValueTest : public ::testing::Test {
  protected:
    // Opens the module as global m, then builds a simulator with the kernel and the test package.
    // Component a is created and published here, so its fields exist before any test reads or
    // writes them.
    void SetUp() override {
        lua_.open_libraries(sol::lib::base, sol::lib::package, sol::lib::string);
        // luaL_requiref calls luaopen_libcorva_lua and leaves the module on the stack, and
        // lua_setglobal pops it into m, which the script below relies on.
        luaL_requiref(lua_.lua_state(), "libcorva_lua", luaopen_libcorva_lua, 0);
        lua_setglobal(lua_.lua_state(), "m");
        lua_.safe_script(
            "sim = m.CreateSimulator{lib = 'corvanite_kern', libraries = {'" CORVANITE_LIB_DIR
            "/libcorvanite_testpkg.so'}, components = {a = {type = 'testpkg::AllKinds'}}}\n"
            "sim:Publish()\n"
            "a = sim.Models.a\n");
    }

    // The elements of the component's Int32 array field of that name.
    std::vector<Smp::Int32> elements(const char* name) {
        // The Lua field object converts to an IField pointer. If it is not a simple array field,
        // array is null and the loop returns an empty vector.
        Smp::IField* field = lua_["a"][name];
        auto* array = dynamic_cast<Smp::ISimpleArrayField*>(field);
        std::vector<Smp::Int32> values;
        for (Smp::UInt64 i = 0; array != nullptr && i < array->GetSize(); ++i) {
            // Each element is read through the int32 member of the AnySimple, which matches only
            // because the field holds Int32.
            values.push_back(array->GetValue(i).value.int32Value);
        }
        return values;
    }

    // Runs the chunk; gives its error message, or "" when it succeeds.
    std::string run(const std::string& chunk) {
        // script_pass_on_error returns the failure in the result instead of throwing, so one test
        // can run several failing chunks.
        sol::protected_function_result result = lua_.safe_script(chunk, sol::script_pass_on_error);
        // Callers search this text for a fragment of the expected error rather than comparing it
        // whole.
        return result.valid() ? "" : result.get<sol::error>().what();
    }

    sol::state lua_;
};

TEST_F(FieldValueTest, ATableOfTheFieldSizeSetsEveryElement) {
    // -5.9 is stored as -5, so a float is truncated toward zero on its way into an Int32 element.
    EXPECT_EQ(run("a.int32Array3.Value = {4, -5.9, 6}"), "");
    EXPECT_EQ(elements("int32Array3"), (std::vector<Smp::Int32>{4, -5, 6}));
}

TEST_F(FieldValueTest, MetamethodsGiveLengthAndElements) {
    // The value is an empty table whose __len gives 3 and whose __index gives i times 10. The
    // setter must therefore read the length and elements through metamethods, giving 10, 20, 30.
    EXPECT_EQ(run("a.int32Array3.Value = setmetatable({}, {__len = function() return 3 end,\n"
                  "  __index = function(_, i) return i * 10 end})"),
              "");
    EXPECT_EQ(elements("int32Array3"), (std::vector<Smp::Int32>{10, 20, 30}));
}

TEST_F(FieldValueTest, AFailingAssignmentKeepsWhatFollowsTheFailingElement) {
    struct Case {
        const char* chunk;
        const char* error;
        std::vector<Smp::Int32> after;
    };
    // A size mismatch or a non-table value leaves all of {1, 2, 3} in place. A string as the
    // second element stops the copy after 7 has been written, so the elements before the failing
    // one keep their new values.
    const std::vector<Case> cases = {
        {"a.int32Array3.Value = {7, 8}", "Lua table size 2 does not match field size 3", {1, 2, 3}},
        {"a.int32Array3.Value = {7, 'x', 9}", "expected number, received string", {7, 2, 3}},
        {"a.int32Array3.Value = 'x'", "value is not a table or a userdata", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        // Every case starts from {1, 2, 3}. ASSERT stops the case if the reset fails, rather than
        // comparing against leftover values.
        ASSERT_EQ(run("a.int32Array3.Value = {1, 2, 3}"), "");
        EXPECT_NE(run(c.chunk).find(c.error), std::string::npos);
        EXPECT_EQ(elements("int32Array3"), c.after);
    }
}

}  // namespace
