/*
 * Tests the LuaStack helpers: field, index and length reads that honour metamethods, table
 * traversal, type names, and argument checks. A Lua error comes back as a LuaError whose text is
 * the error message. The fixture opens only the base library and pushes each value by running
 * "return <expression>", so the value sits at the returned top index. errorOf runs one helper and
 * checks the stack height afterwards: one more value on success, unchanged on a throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/LuaStack.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

class LuaStackTest : public ::testing::Test {
  protected:
    // The base library supplies setmetatable, error, tostring and print, which the expressions
    // use.
    LuaStackTest() { lua_.open_libraries(sol::lib::base); }

    // Pushes the value of the expression and gives its stack position.
    int push(const std::string& expression) {
        sol::object value = lua_.script("return " + expression);
        // Copies the script's result onto the raw stack, so its position is the new top.
        value.push(lua_.lua_state());
        return lua_gettop(lua_.lua_state());
    }
    // The LuaError text of the action, "" when it throws none; the stack stays as it was.
    std::string errorOf(void (*action)(lua_State*, int), int index) {
        lua_State* L = lua_.lua_state();
        const int top = lua_gettop(L);
        std::string text;
        try {
            action(L, index);
        } catch (const LuaError& e) {
            text = e.what();
        }
        // A successful read pushes exactly one result and a throw pushes nothing. lua_settop then
        // restores the height either way, so cases do not pile up.
        EXPECT_EQ(lua_gettop(L), text.empty() ? top + 1 : top);
        lua_settop(L, top);
        return text;
    }

    sol::state lua_;
};

// Each of the three reads pushes one value, which puts the top at t + 3.
TEST_F(LuaStackTest, MetamethodsAreHonoured) {
    lua_State* L = lua_.lua_state();
    const int t = push(
        "setmetatable({}, {__index = function(_, k) return 'got ' .. tostring(k) end,"
        " __len = function() return 7 end})");
    LuaStack::getField(L, t, "x");
    EXPECT_STREQ(lua_tostring(L, -1), "got x");
    LuaStack::getIndex(L, t, 3);
    EXPECT_STREQ(lua_tostring(L, -1), "got 3");
    LuaStack::length(L, t);
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    EXPECT_EQ(lua_gettop(L), t + 3);
}

// error(..., 0) adds no position prefix to the text. A table error object without __tostring gives
// Lua's placeholder text, and one with __tostring gives that text. Indexing a number gives Lua's
// own message.
TEST_F(LuaStackTest, LuaErrorsComeBackAsExceptionsWithTheirText) {
    const int t = push(
        "setmetatable({}, {__index = function() error('no index', 0) end,"
        " __len = function() error({}) end})");
    EXPECT_EQ(errorOf([](lua_State* L, int i) { LuaStack::getField(L, i, "x"); }, t), "no index");
    EXPECT_EQ(errorOf([](lua_State* L, int i) { LuaStack::getIndex(L, i, 1); }, t), "no index");
    EXPECT_EQ(errorOf([](lua_State* L, int i) { LuaStack::length(L, i); }, t),
              "(error object is a table value)");
    const int described = push(
        "setmetatable({}, {__index = function()"
        " error(setmetatable({}, {__tostring = function() return 'described' end})) end})");
    EXPECT_EQ(errorOf([](lua_State* L, int i) { LuaStack::getField(L, i, "x"); }, described),
              "described");
    const int n = push("42");
    EXPECT_EQ(errorOf([](lua_State* L, int i) { LuaStack::getField(L, i, "x"); }, n),
              "attempt to index a number value");
}

TEST_F(LuaStackTest, NextWalksEveryPair) {
    lua_State* L = lua_.lua_state();
    const int t = push("{ a = 1, b = 2, 3 }");
    lua_Integer sum = 0;
    // The traversal starts from a nil key. Each step pushes a key and a value, and the loop pops
    // the value and keeps the key. After the last pair nothing is left above t. The sum is 1 + 2 +
    // 3 = 6.
    lua_pushnil(L);
    while (LuaStack::next(L, t)) {
        sum += lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(lua_gettop(L), t);
}

// `next` cannot walk a userdata: the step is refused rather than run on it.
TEST_F(LuaStackTest, NextRefusesAValueThatIsNoTable) {
    lua_State* L = lua_.lua_state();
    lua_newuserdatauv(L, 16, 0);
    const int u = lua_gettop(L);
    lua_pushnil(L);
    EXPECT_THROW(LuaStack::next(L, u), LuaError);
    // After the throw the stack is back at u, so the nil key pushed before the call is gone too.
    EXPECT_EQ(lua_gettop(L), u);
}

TEST_F(LuaStackTest, TypeNames) {
    lua_State* L = lua_.lua_state();
    lua_newuserdatauv(L, 1, 0);
    // luaL_newmetatable pushes the named metatable and lua_setmetatable pops it onto the userdata,
    // leaving the userdata at -1. Its name is then taken from the metatable. A userdata without
    // one is just "userdata".
    luaL_newmetatable(L, "Named");
    lua_setmetatable(L, -2);
    EXPECT_EQ(LuaStack::typeName(L, -1), "Named");
    lua_newuserdatauv(L, 1, 0);
    EXPECT_EQ(LuaStack::typeName(L, -1), "userdata");
    const struct {
        const char* expression;
        const char* name;
    } cases[] = {{"nil", "nil"},  {"1", "number"},       {"'s'", "string"},
                 {"{}", "table"}, {"print", "function"}, {"true", "boolean"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LuaStack::typeName(L, push(c.expression)), c.name) << c.expression;
    }
}

// checkTable is given the explicit index 5 and reports that index in its message, while the other
// two report -1. 3.0 fails checkInteger even though its value is whole. A passing or failing check
// leaves the stack height unchanged.
TEST_F(LuaStackTest, ChecksRaiseTheBindingsTexts) {
    const std::string table =
        ": value is not a table or a userdata that can behave like one (type check failed in "
        "constructor)";
    const std::string integer =
        ": not a numeric type that fits exactly an integer (number maybe has significant "
        "decimals) ";
    auto checkString = [](lua_State* L, int i) { LuaStack::checkString(L, i); };
    auto checkTable = [](lua_State* L, int i) { LuaStack::checkTable(L, i, 5); };
    auto checkInteger = [](lua_State* L, int i) { LuaStack::checkInteger(L, i); };
    const struct {
        const char* expression;
        void (*check)(lua_State*, int);
        std::string error;  // "" when the check passes
    } cases[] = {
        {"'text'", checkString, ""},
        {"12", checkString, "stack index -1, expected string, received number"},
        {"nil", checkString, "stack index -1, expected string, received nil"},
        {"{}", checkTable, ""},
        {"5", checkTable, "stack index 5, expected table, received number" + table},
        {"'t'", checkTable, "stack index 5, expected table, received string" + table},
        {"3", checkInteger, ""},
        {"3.0", checkInteger, "stack index -1, expected number, received number" + integer},
        {"'3'", checkInteger, "stack index -1, expected number, received string" + integer},
    };
    lua_State* L = lua_.lua_state();
    for (const auto& c : cases) {
        const int index = push(c.expression);
        std::string text;
        try {
            c.check(L, index);
        } catch (const LuaError& e) {
            text = e.what();
        }
        EXPECT_EQ(text, c.error) << c.expression;
        EXPECT_EQ(lua_gettop(L), index) << c.expression;
    }
}

// A full userdata passes as something that can behave like a table, but a light userdata does not.
TEST_F(LuaStackTest, TablesPassAsFullUserdataButNotAsLightUserdata) {
    lua_State* L = lua_.lua_state();
    lua_newuserdatauv(L, 1, 0);
    EXPECT_NO_THROW(LuaStack::checkTable(L, -1));
    lua_pushlightuserdata(L, L);
    EXPECT_THROW(LuaStack::checkTable(L, -1), LuaError);
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
