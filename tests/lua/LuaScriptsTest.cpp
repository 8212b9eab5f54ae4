// Lua-level behaviour of the module, seen through the shell: the test scripts check
// themselves; the cases here also check what reaches standard output and standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ShellRun.h"

using corvanite::test::ShellResult;
using corvanite::test::ShellRun;

namespace {

// Builds a shell run whose HOME is the given directory. The C path finds libcorva_lua in the
// module directory and the Lua path finds the test helpers; the trailing ;; keeps Lua's default
// search paths after them.
ShellRun shellIn(const std::string& home) {
    ShellRun run;
    run.environment = {{"HOME", home},
                       {"LUA_CPATH", CORVANITE_LUA_MODULE_DIR "/?.so;;"},
                       {"LUA_PATH", CORVANITE_LUA_TEST_DIR "/?.lua;;"}};
    // Packages are named by paths from the library directory: a sanitizer's dlopen does not
    // search the kernel's run path.
    run.workingDirectory = CORVANITE_LIB_DIR;
    return run;
}

class LuaScript : public ::testing::TestWithParam<const char*> {};

// Each script runs in a fresh HOME that is deleted after the run. The script passes only if the
// shell exits with 0, its standard output ends with "ok\n", and no sol3 error-handler line appears
// on standard error.
TEST_P(LuaScript, ChecksPass) {
    const std::string home = corvanite::test::makeTempDir();
    ShellRun run = shellIn(home);
    run.arguments = {std::string(CORVANITE_LUA_TEST_DIR) + "/scripts/" + GetParam() + ".lua"};
    ShellResult result = run.run();
    std::filesystem::remove_all(home);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The size check comes first because compare with a start past the end throws
    // std::out_of_range, and size minus 3 wraps around for shorter output.
    EXPECT_TRUE(result.out.size() >= 3 && result.out.compare(result.out.size() - 3, 3, "ok\n") == 0)
        << result.out;
    EXPECT_EQ(result.err.find("[sol3] An error occurred"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaScript,
                         ::testing::Values("module", "objects", "values", "lifecycle", "access",
                                           "requires", "model_values", "operations"));

// A chunk run after `m = require 'libcorva_lua'`, and the whole of what the shell writes.
struct StreamCase {
    // out and err must each match their whole stream. out is matched after a "plop\n" line that
    // the test puts in front of the pattern, so every run's output must begin with that line.
    const char* name;
    const char* chunk;
    std::string out;  // regular expressions for the whole stream
    std::string err;
};

// The log line for a library that cannot be opened: seconds with nine fractional digits, a tab,
// ERROR, a tab, and the loader's message.
const char* const _loadError =
    "\\d+\\.\\d{9}\tERROR\tCan't load library nonexist: libnonexist\\.so: cannot open shared "
    "object file: No such file or directory\n";

// sol2's description of CreateSimulator's signature in its argument errors, as a regular
// expression.
const char* const _createSimulatorSignature =
    "\\(bad argument into 'sol::basic_object<sol::basic_reference<false> "
    ">\\(sol::basic_lua_table<sol::basic_reference<false> >, sol::this_state\\)'\\)";

// Errors caught by pcall print false and sol2's message on standard output, with an empty standard
// error. A simulator that cannot be created prints nil: load failures log an ERROR line on
// standard output and the reason on standard error, while a library without the entry only logs a
// WARNING. In the new-index case every assignment to s prints a line naming the simulator;
// assigning a value also prints "Test assign object", so the timekeeper adds TimeKeeper and 0, and
// assigning 3 fails as not a userdata.
const std::vector<StreamCase> _streamCases = {
    {"only lib",
     "local s = m.CreateSimulator{lib = 'corvanite_kern', libraries = {}, components = {}}\n"
     "print(s.Name, '[' .. s.Description .. ']')\n"
     "local b = s.Services.LuaBuilder\n"
     "print(b.Name, b.Description)\n",
     "simulator\t\\[\\]\nLuaBuilder\tSimulation builder from lua script\n", ""},
    {"name and description",
     "print(m.CreateSimulator{lib = 'corvanite_kern', name = 7, libraries = {}, components = "
     "{}}.Name)\n"
     "local s = m.CreateSimulator{lib = 'corvanite_kern', name = 'sim', description = 'about',\n"
     "                           libraries = {}, components = {}}\n"
     "print(s.Name, s.Description)\n",
     "simulator\nsim\tabout\n", ""},
    {"lib missing", "print(pcall(m.CreateSimulator, {libraries = {}, components = {}}))\n",
     "false\tstack index -1, expected string, received nil\n", ""},
    {"lib not a string", "print(pcall(m.CreateSimulator, {lib = 5}))\n",
     "false\tstack index -1, expected string, received number\n", ""},
    {"not a table", "print(pcall(m.CreateSimulator, 'corvanite_kern'))\n",
     "false\tstack index 1, expected table, received string: value is not a table " +
         std::string(_createSimulatorSignature) + "\n",
     ""},
    {"a userdata in place of the table",
     "print(pcall(m.CreateSimulator, m.Uuid('01234567-89ab-cdef-0123-456789abcdef')))\n"
     "local s = m.CreateSimulator{lib = 'corvanite_kern', libraries = {}, components = {}}\n"
     "print(pcall(m.CreateSimulator, s))\n",
     "false\tstack index 1, expected table, received sol\\.Smp::Uuid: value is not a table " +
         std::string(_createSimulatorSignature) +
         "\nfalse\tstack index 1, expected table, received sol\\.Smp::ISimulator\\*: value is "
         "not a table " +
         _createSimulatorSignature + "\n",
     ""},
    {"library not loadable", "print(m.CreateSimulator{lib = 'nonexist'})\n",
     std::string(_loadError) + "nil\n",
     "Can't create simulator: Can't load library nonexist: libnonexist\\.so: cannot open shared "
     "object file: No such file or directory\n"},
    {"library without the kernel entry", "print(m.CreateSimulator{lib = 'tarnkit'})\n",
     "\\d+\\.\\d{9}\tWARNING\tCan't find Symbol CreateSimulator from lib tarnkit: [^\n]*\nnil\n",
     ""},
    {"builder error",
     "print(pcall(m.CreateSimulator, {lib = 'corvanite_kern', components = {}}))\n",
     "false\tstack index -1, expected table, received nil: value is not a table or a userdata "
     "that can behave like one \\(type check failed in constructor\\)\n",
     ""},
    {"component failing with a runtime error",
     "print(m.CreateSimulator{lib = 'corvanite_kern', libraries = {'./libcorvanite_lua.so'},\n"
     "  components = {['x=missing.lua'] = {type = 'corvanite::lua::LuaModel'}}})\n",
     "nil\n",
     "\\[sol3\\] An error occurred and has been passed to an error handler: sol: file error: "
     "cannot open missing\\.lua[^\n]*\n"
     "Can't create simulator: sol: file error: cannot open missing\\.lua[^\n]*\n"},
    {"simulator new-index",
     "local s = m.CreateSimulator{lib = 'corvanite_kern', libraries = {}, components = {}}\n"
     "s.anything = 1\n"
     "s[1] = 2\n"
     "s.testTK = s:GetTimeKeeper()\n"
     "s.testTK = nil\n"
     "print(pcall(function() s.testTK = 3 end))\n"
     "print(rawequal(s.anything, nil), s.testTK)\n",
     "Debug myNewIndex: simulator\n"
     "Debug myNewIndex: simulator\n"
     "Debug myNewIndex: simulator\nDebug myNewIndex: Test assign object\n"
     "Debug myNewIndex: TimeKeeper\nDebug myNewIndex: 0\n"
     "Debug myNewIndex: simulator\nDebug myNewIndex: Test assign object\n"
     "Debug myNewIndex: simulator\nDebug myNewIndex: Test assign object\n"
     "false\tstack index -1, expected userdata, received number: value is not a valid "
     "userdata\n"
     "true\tnil\n",
     ""},
};

// All cases share one HOME and overwrite the same case.lua, so they run one after another. Each
// script starts by requiring the module as m.
TEST(CreateSimulatorStreams, EachCaseWritesExactlyItsLines) {
    const std::string home = corvanite::test::makeTempDir();
    for (const StreamCase& c : _streamCases) {
        SCOPED_TRACE(c.name);
        const std::string path = home + "/case.lua";
        corvanite::test::writeFile(path,
                                   std::string("local m = require 'libcorva_lua'\n") + c.chunk);
        ShellRun run = shellIn(home);
        run.arguments = {path};
        ShellResult result = run.run();
        // Even the error cases must exit with 0, because each failure is caught by pcall or turned
        // into nil inside the script.
        EXPECT_EQ(result.status, 0) << result.err;
        // regex_match needs the pattern to cover the whole string, so any extra or missing line
        // fails the case.
        EXPECT_TRUE(std::regex_match(result.out, std::regex("plop\n" + c.out))) << result.out;
        EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err))) << result.err;
    }
    std::filesystem::remove_all(home);
}

}  // namespace
