/*
 * Tests corvanite::lua::SolHandlers on a sol::state. The handlers turn C++ exceptions from bound
 * functions into Lua errors with their texts, report and rethrow failed scripts through
 * scriptError, and turn an unprotected Lua error into a thrown sol::error. Standard error is
 * captured around each case, because which outcomes print a sol3 line is part of what is checked:
 * LuaError and bad_alloc print nothing, while other exceptions, failed scripts and panics each
 * print one line.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "support/LuaError.h"
#include "support/SolHandlers.h"

using corvanite::lua::LuaError;
using corvanite::lua::SolHandlers;

namespace {

// A state with the handlers and a function `raise` that throws the exception of `kind`.
class SolHandlersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SolHandlers::install(lua_.lua_state());
        lua_.open_libraries(sol::lib::base);
        // raise picks the exception from its argument, so each case exercises one catch path of
        // the handlers.
        lua_.set_function("raise", [](const std::string& kind) {
            if (kind == "lua") {
                throw LuaError("for the script");
            }
            if (kind == "runtime") {
                throw std::runtime_error("went wrong");
            }
            if (kind == "memory") {
                throw std::bad_alloc();
            }
            // Any other kind throws an int, which derives from no exception class, so only a
            // catch-all handler can take it.
            throw 42;
        });
    }

    sol::state lua_;
};

TEST_F(SolHandlersTest, ExceptionsBecomeLuaErrorsWithTheirTexts) {
    struct Case {
        const char* kind;
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {"lua", "for the script", ""},
        {"runtime", "went wrong", "[sol3] An exception occurred: went wrong\n"},
        // Lua's memory error, as if Lua had run out of memory itself.
        {"memory", "not enough memory", ""},
        {"other", "caught (...) exception",
         "[sol3] An exception occurred: caught (...) exception\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        testing::internal::CaptureStderr();
        sol::protected_function_result result =
            lua_.safe_script(std::string("return pcall(raise, '") + c.kind + "')");
        // A LuaError and the memory case must print nothing; the other two print one sol3
        // exception line each.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(result.get<bool>(0));
        EXPECT_EQ(result.get<std::string>(1), c.message);
    }
}

TEST_F(SolHandlersTest, AFailedScriptIsReportedAndThrown) {
    struct Case {
        const char* chunk;
        const char* text;
    };
    const Case cases[] = {
        {"error('boom', 0)", "sol: runtime error: boom"},
        {"x = = 1", "sol: syntax error: [string \"x = = 1\"]:1: unexpected symbol near '='"},
        {"raise('memory')", "sol: memory error: not enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        testing::internal::CaptureStderr();
        std::string thrown;
        try {
            // scriptError handles the failed chunk: it prints the report line and throws a
            // sol::error whose text starts with the kind of failure, such as runtime, syntax or
            // memory.
            lua_.safe_script(c.chunk, &SolHandlers::scriptError);
        } catch (const sol::error& e) {
            thrown = e.what();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind with start 0 returning 0 means the thrown text begins with the expected prefix.
        // Syntax errors may add more after it.
        EXPECT_EQ(thrown.rfind(c.text, 0), 0u) << thrown;
        // The printed report must carry exactly the text that was thrown.
        EXPECT_EQ(err, "[sol3] An error occurred and has been passed to an error handler: " +
                           thrown + "\n");
    }
}

TEST_F(SolHandlersTest, PanicReportsAndThrows) {
    lua_State* L = lua_.lua_state();
    testing::internal::CaptureStderr();
    std::string thrown;
    try {
        lua_pushstring(L, "unprotected");
        // lua_error with no protected call reaches the panic handler. The handler prints its line
        // and throws a sol::error prefixed "lua: error: ", leaving the Lua stack empty.
        lua_error(L);
    } catch (const sol::error& e) {
        thrown = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[sol3] An error occurred and panic has been invoked: unprotected\n");
    EXPECT_EQ(thrown, "lua: error: unprotected");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
