/*
 * Tests LuaModel's construction and hook calls: how a component name splits into a model name and
 * a script path, what a failed construction throws and writes to standard error, what hooks see,
 * and how failed, missing, callable and non-callable hooks behave. Most tests add a model through
 * the fixture, run the simulator's Publish, Configure and Connect phases, and then read back
 * published fields or the simulator's error records. One test builds a model with no parent and
 * calls its hook directly, so its message goes to standard error instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelFixture.h"
#include "Smp/IEntryPoint.h"
#include "Smp/Services/IResolver.h"
#include "model/LuaModel.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using LuaModelTest = ModelFixture;

// buildName keeps the text before the first '=' as the name: an empty prefix gives an empty name,
// and a component name with no '=' gives the fixed name "LuaModel".
TEST(LuaModelName, TextBeforeTheFirstEqualsSign) {
    const struct {
        const char* componentName;
        const char* name;
    } cases[] = {
        {"pump=scripts/pump.lua", "pump"},
        {"pump=a=b.lua", "pump"},
        {"=pump.lua", ""},
        {"pump", "LuaModel"},
        {"", "LuaModel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LuaModel::buildName(c.componentName), c.name) << c.componentName;
    }
}

// The file name written here contains its own '=', so the component name looks like "pump=<temp
// dir>model<pid>_<n>_a=b.lua"; only the first '=' splits it, so the name is "pump" and everything
// after it is the path.
TEST_F(LuaModelTest, FurtherEqualsSignsBelongToThePath) {
    const std::string path = writeScript("a=b.lua", "model = {}");
    LuaModel model(("pump=" + path).c_str(), "a pump", models());
    EXPECT_STREQ(model.GetName(), "pump");
    EXPECT_STREQ(model.GetDescription(), "a pump");
}

// A failed construction: the exception's text, and the line written on standard error.
TEST_F(LuaModelTest, ConstructionFailures) {
    // The binding's panic text when the script leaves the global model unset; it appears both in
    // the exception and on standard error.
    const std::string noModel =
        "stack index -1, expected table, received nil: value is not a table or a userdata that "
        "can behave like one (type check failed in constructor)";
    const struct {
        const char* label;
        const char* script;  // null: the component name is the label itself
        std::string what;    // the exception's text starts with it
        std::string line;    // standard error holds this line
    } cases[] = {
        {"m", nullptr, "sol: file error",
         "[sol3] An error occurred and has been passed to an error handler: sol: file error"},
        {"m=/nonexistent/model.lua", nullptr, "sol: file error: cannot open /nonexistent/model.lua",
         "[sol3] An error occurred and has been passed to an error handler: sol: file error"},
        {"syntax", "model = {", "sol: syntax error: ",
         "[sol3] An error occurred and has been passed to an error handler: sol: syntax error"},
        {"top level", "error('top level failed', 0)",
         "sol: runtime error: top level failed\nstack traceback:",
         "[sol3] An error occurred and has been passed to an error handler: sol: runtime error: "
         "top level failed"},
        {"no model", "x = 1", "lua: error: " + noModel,
         "[sol3] An error occurred and panic has been invoked: " + noModel + "\n"},
        {"model a number", "model = 5",
         "lua: error: stack index -1, expected table, received number: value is not a table or "
         "a userdata that can behave like one (type check failed in constructor)",
         "[sol3] An error occurred and panic has been invoked: stack index -1, expected table, "
         "received number"},
    };
    // Cases with a script get a written file behind an "m=" prefix; the others use the label as
    // the whole component name, so "m" carries no path and the other names a file that does not
    // exist.
    for (const auto& c : cases) {
        const std::string name =
            c.script != nullptr ? "m=" + writeScript("failing.lua", c.script) : c.label;
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the construction, because the binding writes its
        // handler or panic line there before the exception reaches the catch.
        try {
            LuaModel model(name.c_str(), "", models());
            ADD_FAILURE() << c.label << ": constructed";
        } catch (const sol::error& e) {
            // rfind at position 0 tests that what() starts with the expected text, since the rest
            // of the text can vary by case.
            EXPECT_EQ(std::string(e.what()).rfind(c.what, 0), 0u) << c.label << ": " << e.what();
        }
        const std::string standardError = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(standardError.find(c.line), std::string::npos)
            << c.label << ": " << standardError;
    }
    // Construction failures show up only in the exception and on standard error, never in the
    // simulator's error log.
    EXPECT_TRUE(errors().empty());
}

// Smp is nil while the script's top level runs and the module table in hooks; each hook
// gets the model object, not the table `model`.
TEST_F(LuaModelTest, HooksSeeTheModuleAndTheModelObject) {
    // smpAtTop captures the global Smp as the top level saw it, so the publish hook can compare it
    // with what it sees itself and compare its argument with the table model.
    LuaModel* model = addModel("probe", R"(
        local smpAtTop = Smp
        model = {
            publish = function(m)
                m:Publish{ state = {
                    topNil = smpAtTop == nil and 1 or 0,
                    hookModule = (type(Smp) == "table" and Smp.Smp.LuaModel ~= nil) and 1 or 0,
                    isObject = (m ~= model and m.Name == "probe") and 1 or 0,
                } }
                return "ignored"
            end,
        }
    )");
    simulator_->Publish();
    // Each flag is 1 only when its check held, so a failing field name points at the check that
    // failed.
    for (const char* field : {"topNil", "hookModule", "isObject"}) {
        EXPECT_EQ(model->GetSimpleValue(field).value.int64Value, 1) << field;
    }
    EXPECT_TRUE(errors().empty());
}

// A failed hook is logged with the model as sender and the phases go on; a missing hook
// does nothing.
TEST_F(LuaModelTest, FailedHooksAreLoggedAndThePhasesGoOn) {
    LuaModel* model = addModel("failing", R"(
        model = {
            publish = function(m)
                m:Publish{ state = { phase = 0 } }
                error("publish failed", 0)
            end,
            configure = function(m) error({}) end,
            connect = function(m) m.phase = 3 end,
        }
    )");
    // All three phases run although publish and configure fail. The table raised by configure has
    // no text, so the handler's default message is logged for it.
    simulator_->Publish();
    simulator_->Configure();
    simulator_->Connect();
    const std::vector<kern::LogRecord> logged = errors();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(beforeTraceback(logged[0].message), "publish failed");
    EXPECT_EQ(beforeTraceback(logged[1].message),
              "An unknown error has triggered the default error handler");
    for (const kern::LogRecord& record : logged) {
        EXPECT_EQ(record.sender, "/Models/failing");
        EXPECT_TRUE(hasTraceback(record.message)) << record.message;
    }
    // phase was published before publish raised its error, so the connect hook can still set it to
    // 3.
    EXPECT_EQ(model->GetSimpleValue("phase").value.int64Value, 3);
}

// An error value with __tostring is logged with that text, in hooks and entry points alike.
TEST_F(LuaModelTest, ErrorValuesWithTextAreLoggedWithIt) {
    // The same error value, a table with __tostring, is raised once from a hook and once from an
    // entry point that connect creates.
    addModel("texts", R"(
        local failure = setmetatable({}, { __tostring = function() return "described" end })
        model = {
            configure = function(m) error(failure) end,
            connect = function(m) m:AddEntryPoint("fail", "", function() error(failure) end) end,
        }
    )");
    simulator_->Publish();
    simulator_->Configure();
    simulator_->Connect();
    // The entry point is found through the resolver by its absolute path under /Models and run
    // directly, outside any scheduler.
    dynamic_cast<Smp::IEntryPoint*>(
        simulator_->GetResolver()->ResolveAbsolute("/Models/texts/fail"))
        ->Execute();
    const std::vector<kern::LogRecord> logged = errors();
    ASSERT_EQ(logged.size(), 2u);
    for (const kern::LogRecord& record : logged) {
        EXPECT_EQ(beforeTraceback(record.message), "described");
        EXPECT_TRUE(hasTraceback(record.message)) << record.message;
    }
}

// Without a simulator above the model, the text of a failed hook goes to standard error.
TEST_F(LuaModelTest, FailedHookWithoutSimulatorGoesToStandardError) {
    const std::string path =
        writeScript("lonely.lua", "model = { configure = function() error('lonely', 0) end }");
    // With a null parent there is no simulator log, so call writes the error text and its
    // traceback to standard error, starting with the text itself.
    LuaModel model(("lonely=" + path).c_str(), "", nullptr);
    ::testing::internal::CaptureStderr();
    model.call("configure");
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(standardError.rfind("lonely\nstack traceback:", 0), 0u) << standardError;
    EXPECT_TRUE(errors().empty());
}

TEST_F(LuaModelTest, MissingHooksDoNothing) {
    // A model table with no hooks goes through all three phases without producing an error record.
    addModel("quiet", "model = {}");
    simulator_->Publish();
    simulator_->Configure();
    simulator_->Connect();
    EXPECT_TRUE(errors().empty());
}

// A table with __call: Lua calls the metamethod with the table, then the model object.
TEST_F(LuaModelTest, CallableTableAsHook) {
    // The __call metamethod gets the table as self and the model object as its argument, so called
    // ends as 1 + 1 = 2.
    LuaModel* model = addModel("callable", R"(
        local hook = setmetatable({}, { __call = function(self, m)
            m.called = (getmetatable(self) ~= nil and 1 or 0) + (m.Name == "callable" and 1 or 0)
        end })
        model = {
            publish = function(m) m:Publish{ state = { called = 0 } } end,
            configure = hook,
        }
    )");
    simulator_->Publish();
    simulator_->Configure();
    EXPECT_EQ(model->GetSimpleValue("called").value.int64Value, 2);
    EXPECT_TRUE(errors().empty());
}

// A hook that cannot be called is refused with the binding's panic texts; nothing is logged.
TEST_F(LuaModelTest, NonCallableHooksAreRefused) {
    // Each case's expected what() is prefix, then a type-specific text, then suffix; for 5 this
    // gives "lua: error: stack index -1, expected function, received number: must be a function or
    // table or a userdata (type check failed in constructor)".
    const std::string prefix = "lua: error: stack index -1, expected function, received ";
    const std::string suffix = " (type check failed in constructor)";
    const struct {
        const char* hook;
        std::string what;
    } cases[] = {
        {"5", prefix + "number: must be a function or table or a userdata" + suffix},
        {"'text'", prefix + "string: must be a function or table or a userdata" + suffix},
        {"{}",
         prefix + "table: value is not a function and does not have overriden metatable" + suffix},
        {"setmetatable({}, {})",
         prefix +
             "table: value's metatable does not have __call overridden in metatable, cannot call "
             "this type" +
             suffix},
    };
    // index gives each model its own name, refused1 to refused4, so every case adds a separate
    // model to the same simulator.
    int index = 0;
    for (const auto& c : cases) {
        LuaModel* model = addModel("refused" + std::to_string(++index),
                                   std::string("model = { connect = ") + c.hook + " }");
        ::testing::internal::CaptureStderr();
        try {
            model->call("connect");
            ADD_FAILURE() << c.hook << ": called";
        } catch (const sol::error& e) {
            // Here what() must match exactly, not just as a prefix.
            EXPECT_EQ(e.what(), c.what);
        }
        const std::string standardError = ::testing::internal::GetCapturedStderr();
        // Standard error holds the same text without the "lua: error: " prefix, after the
        // binding's panic header.
        EXPECT_NE(standardError.find("[sol3] An error occurred and panic has been invoked: " +
                                     c.what.substr(std::string("lua: error: ").size())),
                  std::string::npos)
            << standardError;
        // The model stays usable.
        EXPECT_NO_THROW(model->call("configure"));
    }
    // Refused hooks throw to the caller and reach neither the simulator's log nor the later
    // configure call's results.
    EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
