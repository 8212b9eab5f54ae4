/*
 * Runs the shell as a child process, through pipes with `run()` or on a pseudo-terminal with
 * `runOnTerminal()`, and checks its output, error lines, exit status and history file. Each test
 * gets a fresh directory that is both HOME and the working directory, so the history file is
 * always `dir_ + "/.lua_history"` and is removed with the directory. `script()` writes the files
 * passed as arguments, and `spinnerSimulation()` and `spinningWhileMarked()` build simulation
 * scripts whose entry point holds the scheduler's thread. Terminal tests depend on turns matching
 * their awaited texts in order, each one searched for only after the text the turn before it
 * matched.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ShellRun.h"

using corvanite::test::ShellResult;
using corvanite::test::ShellRun;
using corvanite::test::Turn;

namespace {

// Prefixes of the two lines a failing script leaves on standard error; `expectErrorLines` requires
// the same text after each of them.
const std::string _reported = "[sol3] An error occurred and has been passed to an error handler: ";
const std::string _execution = "Lua execution error: ";
// Two spaces after the sign, so a search for it never matches the continuation prompt ">> ".
const std::string _primaryPrompt = ">  ";
// Typed as a turn's text rather than sent with kill, so it goes through the terminal like a key
// press.
const char* const _ctrlC = "\x03";

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Made here, once per test, so the history, markers and scripts of one test never reach
        // another; TearDown removes the whole tree.
        dir_ = corvanite::test::makeTempDir();
        // Only named here; the file itself is created by spinningWhileMarked().
        spinning_ = dir_ + "/spinning";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A script file in the test's directory; gives its path.
    std::string script(const std::string& name, const std::string& text) {
        // The path is absolute because dir_ is, so the shell finds the script whatever its working
        // directory.
        std::string path = dir_ + "/" + name;
        corvanite::test::writeFile(path, text);
        return path;
    }

    // A script that creates a simulation of one Lua model "spinner" (`model`, its script) with
    // its entry point "spin" scheduled, keeps the model in the global spinner, runs it, waits
    // until the model has removed the file `started`, then prints "spinning".
    std::string spinnerSimulation(const std::string& model, const std::string& started) {
        // The model's script path goes into the component key "spinner=<path>" below.
        const std::string spinner = script("spinner.lua", model);
        const std::string lib = CORVANITE_LIB_DIR;
        // The shell loop polls every 0.01 s until the entry point deletes `started`, so "spinning"
        // is printed only once the entry point has begun. Paths go into Lua strings and shell
        // commands unquoted; this relies on makeTempDir's pattern, which has no quote or space.
        return script("spinning.lua",
                      "local corvanite = require 'corvanite_lua'\n"
                      "sim = corvanite.CreateSimulator {\n"
                      "    lib = '" +
                          lib +
                          "/libcorvanite_kern.so', name = 'spinning',\n"
                          "    libraries = { '" +
                          lib +
                          "/libcorvanite_lua.so' },\n"
                          "    components = { ['spinner=" +
                          spinner +
                          "'] = { type = 'corvanite::lua::LuaModel' } },\n"
                          "    connections = {}, schedule = { ['/Models/spinner/spin'] = {} },\n"
                          "}\n"
                          "sim:Publish() sim:Configure() sim:Connect() sim:Run()\n"
                          "spinner = sim.Models.spinner\n"
                          "os.execute('while [ -e " +
                          started +
                          " ]; do sleep 0.01; done')\n"
                          "print('spinning')\n");
    }

    // A simulation whose entry point keeps the scheduler's thread for as long as the marker
    // file `spinning_` exists; the model publishes `count` (which its entry point `step` counts
    // up) and the array `pair`. The script returns once the entry point has started.
    std::string spinningWhileMarked() {
        // Exists before the run; the entry point's first act is to remove it.
        const std::string started = dir_ + "/not-started";
        corvanite::test::writeFile(started, "");
        // The entry point loops while renaming this file onto itself succeeds, which holds only
        // while it exists; a turn removes it to let the entry point return.
        corvanite::test::writeFile(spinning_, "");
        // `count` starts at 0 and only `step` raises it, so a later "count 0" shows that no step
        // ran and no write of 7 took effect.
        return spinnerSimulation(
            "model = {\n"
            "  publish = function(m) m:Publish { output = { count = 0, pair = { 0, 0 } } } end,\n"
            "  configure = function(m)\n"
            "    m:AddEntryPoint('spin', '', function()\n"
            "      os.remove('" +
                started +
                "')\n"
                "      while os.rename('" +
                spinning_ + "', '" + spinning_ +
                "') do end\n"
                "    end)\n"
                "    m:AddEntryPoint('step', '', function(self) self.count = self.count + 1 end)\n"
                "  end,\n"
                "}\n",
            started);
    }

    // Every run gets HOME and the working directory set to dir_; LUA_CPATH puts the module
    // directory first and ";;" keeps Lua's default paths after it. Callers may still override
    // entries or fill `removed`.
    ShellRun shell(std::vector<std::string> arguments, std::string input = "") {
        ShellRun run;
        run.arguments = std::move(arguments);
        run.input = std::move(input);
        run.environment = {{"HOME", dir_}, {"LUA_CPATH", CORVANITE_LUA_MODULE_DIR "/?.so;;"}};
        run.workingDirectory = dir_;
        return run;
    }

    std::string dir_;
    std::string spinning_;  // the marker of spinningWhileMarked()
};

// Both error lines carry the same text, which starts with `start`.
void expectErrorLines(const ShellResult& result, const std::string& start) {
    EXPECT_EQ(result.status, 1);
    const size_t reported = result.err.find(_reported + start);
    const size_t execution = result.err.find(_execution + start);
    ASSERT_NE(reported, std::string::npos) << result.err;
    ASSERT_NE(execution, std::string::npos) << result.err;
    // The text runs from the end of the first prefix to the start of the second, so the reported
    // line must come first. For "R: X\nE: X\n" the text is "X\n", and the tail after the second
    // prefix must be exactly that, so nothing may follow the second line.
    const std::string text =
        result.err.substr(reported + _reported.size(), execution - reported - _reported.size());
    EXPECT_EQ(result.err.substr(execution + _execution.size()), text) << result.err;
}

// `start` is a prefix of the error text; `traceback` says whether "stack traceback:" must appear.
struct FailureCase {
    const char* name;
    const char* text;  // nullptr: the file does not exist
    std::string start;
    bool traceback;
};

// Each case runs its failing script and then after.lua: the shell stops at the first failure, so
// the output is one "plop", printed even before a missing file is opened, and never "after".
TEST_F(ShellTest, FailuresStopTheShellWithTwoLinesAndStatusOne) {
    const std::vector<FailureCase> cases = {
        {"missing.lua", nullptr, "sol: file error: cannot open missing.lua", false},
        {"syntax.lua", "x = = 1\n", "sol: syntax error: syntax.lua:1: unexpected symbol", false},
        {"runtime.lua", "\nerror('boom')\n", "sol: runtime error: runtime.lua:2: boom\n", true},
        {"table.lua", "error({})\n",
         "sol: runtime error: An unknown error has triggered the default error handler\n", true},
    };
    // Written once for all cases; its "after" must never be printed.
    const std::string after = script("after.lua", "print('after')\n");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr) {
            // A case without text leaves the file absent, for the file error.
            script(c.name, c.text);
        }
        // The name is relative, found through the working directory, which is dir_.
        ShellResult result = shell({c.name, after}).run();
        EXPECT_EQ(result.out, "plop\n");
        expectErrorLines(result, c.start);
        // Only runtime errors carry a traceback; file and syntax errors do not.
        EXPECT_EQ(result.err.find("stack traceback:") != std::string::npos, c.traceback)
            << result.err;
    }
}

// Memory runs out while a chain of tables grows (ulimit -v): a script ends with the memory
// error's two lines, the prompt reports it and goes on.
TEST_F(ShellTest, RunningOutOfMemoryIsTheMemoryError) {
#if defined(__SANITIZE_ADDRESS__)
    // The limit below caps the whole address space, which the sanitizer's own mappings would
    // exceed before Lua runs out.
    GTEST_SKIP() << "the address sanitizer maps more than the limit for itself";
#endif
    // Each pass wraps the previous `head` in a new table, so the chain grows until an allocation
    // fails.
    const std::string fill = "while true do head = {head} end\n";
    const std::string memory = "sol: memory error: not enough memory\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"a script's global",
         {script("global.lua", fill)},
         "",
         "plop\n",
         _reported + memory + _execution + memory,
         1},
        {"a script's local",
         {script("local.lua", "local head\n" + fill)},
         "",
         "plop\n",
         _reported + memory + _execution + memory,
         1},
        {"at the prompt",
         {},
         "local head " + fill + "print('after')\n",
         "after\n",
         "corvanite: not enough memory\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellRun run = shell(c.arguments, c.input);
        // 256 << 20 = 268435456 bytes (256 MiB), set as RLIMIT_AS in the child before exec.
        run.addressSpace = std::size_t{256} << 20;
        const ShellResult result = run.run();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// A "plop" comes before each script, globals persist from one script to the next (`shared` prints
// 42), a script's return values are not printed, and empty input at the prompt ends cleanly.
TEST_F(ShellTest, PlopBeforeEachScriptThenThePromptEndsWithStatusZero) {
    const std::string first = script("first.lua", "print('first')\nshared = 42\n");
    const std::string second = script("second.lua", "print('second', shared)\nreturn 1, 2\n");
    ShellResult result = shell({first, second}).run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "plop\nfirst\nplop\nsecond\t42\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(ShellTest, NoArgumentsGoesStraightToThePrompt) {
    // No "plop" without scripts: the output is only the prompt's.
    ShellResult result = shell({}, "print('hello')\n").run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "hello\n");
}

TEST_F(ShellTest, OnlyTheListedLibrariesAreOpen) {
    const std::string check = script("libs.lua",
                                     "assert(io == nil and coroutine == nil and utf8 == nil)\n"
                                     "assert(package and string and os and math and table)\n"
                                     "assert(debug and base == _G)\n"
                                     "print('ok')\n");
    ShellResult result = shell({check}).run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "plop\nok\n");
}

TEST_F(ShellTest, ThePrintChunkCallsTheCurrentGlobalPrint) {
    // After replace.lua, the "plop" before remove.lua goes through the wrapper as "<plop>"; once
    // print is nil, the plop chunk before never.lua fails, so that script never runs.
    const std::string replace =
        script("replace.lua", "local p = print\nprint = function(s) p('<' .. s .. '>') end\n");
    const std::string remove = script("remove.lua", "print = nil\n");
    const std::string never = script("never.lua", "base.print('never')\n");
    ShellResult result = shell({replace, remove, never}).run();
    EXPECT_EQ(result.out, "plop\n<plop>\n");
    expectErrorLines(
        result, "sol: runtime error: [string \"print(\"plop\")\"]:1: attempt to call a nil value");
}

TEST_F(ShellTest, PrecompiledScriptsRun) {
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(L, "print('compiled')"), LUA_OK);
    std::string bytes;
    // Dumps a chunk compiled by the test's own Lua state; the writer appends each piece to `bytes`
    // and returns 0 to go on, and the last argument 0 keeps debug information.
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
            return 0;
        },
        &bytes, 0);
    lua_close(L);
    ShellResult result = shell({script("compiled.luac", bytes)}).run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "plop\ncompiled\n");
}

TEST_F(ShellTest, WithoutThePromptModuleScriptsRunThenTheShellFails) {
    ShellRun run = shell({script("one.lua", "print('one')\n")});
    // With both search paths empty, `require 'prompt'` on the prompt chunk's first line fails
    // after the scripts have run.
    run.environment["LUA_CPATH"] = "";
    run.environment["LUA_PATH"] = "";
    ShellResult result = run.run();
    EXPECT_EQ(result.out, "plop\none\n");
    expectErrorLines(result,
                     "sol: runtime error: [string \"local prompt = require 'prompt'...\"]:1: "
                     "module 'prompt' not found");
}

// The prompt chunk names the history file after HOME: without it the scripts run, then the
// chunk fails.
TEST_F(ShellTest, WithoutHomeScriptsRunThenThePromptChunkFails) {
    ShellRun run = shell({script("one.lua", "print('one')\n")});
    // Removed after the environment is set, so the shell starts with no HOME at all.
    run.removed = {"HOME"};
    ShellResult result = run.run();
    EXPECT_EQ(result.out, "plop\none\n");
    expectErrorLines(result,
                     "sol: runtime error: [string \"local prompt = require 'prompt'...\"]:5: "
                     "attempt to concatenate a nil value");
}

TEST_F(ShellTest, ThePromptOnPipedInput) {
    // Expressions print their values (several joined by a tab), assignments and definitions print
    // nothing, the function spans three lines, and an error leaves a traceback on standard error
    // while the next line still runs.
    const std::string input =
        "1 + 1\n"
        "x = 20\n"
        "function twice(a)\n"
        "  return 2 * a\n"
        "end\n"
        "twice(x), 'text'\n"
        "error('bad')\n"
        "print('still here')\n";
    ShellResult result = shell({}, input).run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2\n40\ttext\nstill here\n");
    EXPECT_NE(result.err.find("bad\nstack traceback:"), std::string::npos) << result.err;
    // Only lines typed at a terminal are recorded.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/.lua_history"));
}

TEST_F(ShellTest, ThePromptKeepsItsHistoryAcrossRuns) {
    // Two sessions one after the other: the second must add to the history, not replace it.
    ASSERT_EQ(shell({}, "first = 1\n").runOnTerminal().status, 0);
    ASSERT_EQ(shell({}, "second = 2\n").runOnTerminal().status, 0);
    const std::string history = corvanite::test::readFile(dir_ + "/.lua_history");
    EXPECT_NE(history.find("first = 1"), std::string::npos) << history;
    EXPECT_NE(history.find("second = 2"), std::string::npos) << history;
}

TEST_F(ShellTest, AnIncompleteChunkAtTheEndOfInputIsReported) {
    // The chunk is still open when input ends; the error mentions "<eof>", yet the status stays 0.
    ShellResult result = shell({}, "for i = 1,\n").run();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("<eof>"), std::string::npos) << result.err;
}

TEST_F(ShellTest, ThePromptOnATerminal) {
    ShellResult result =
        shell({}, "3 * 7\nif true then\nprint('in' .. 'side')\nend\n").runOnTerminal();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("21"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("inside"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(">> "), std::string::npos) << result.out;
}

TEST_F(ShellTest, CtrlCInterruptsTheScriptThatRuns) {
    // "spin" .. "ning" keeps the awaited word out of any echoed text, so it matches only what the
    // script prints. With no input, the first turn types nothing.
    ShellRun run = shell({script("spin.lua", "print('spin' .. 'ning')\nwhile true do end\n"),
                          script("after.lua", "print('after')\n")});
    run.turns = {{"spinning", _ctrlC}};
    ShellResult result = run.runOnTerminal();
    // Interrupting a script is a failure like the others: two lines, status 1, later scripts
    // skipped.
    expectErrorLines(result, "sol: runtime error: interrupted!\nstack traceback:");
    EXPECT_EQ(result.out.find("after"), std::string::npos) << result.out;
}

TEST_F(ShellTest, CtrlCInterruptsTheChunkThatRunsAndThePromptGoesOn) {
    ShellRun run = shell({});
    // The awaited "spinning" cannot match the echo of the typed line, which only holds 'spin' ..
    // 'ning'; the last turn waits for a prompt after the interruption.
    run.turns = {{_primaryPrompt, "print('spin' .. 'ning') while true do end\n"},
                 {"spinning", _ctrlC},
                 {_primaryPrompt, "print(6 * 7)\n"}};
    ShellResult result = run.runOnTerminal();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("corvanite: interrupted!\nstack traceback:"), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("42"), std::string::npos) << result.out;
}

TEST_F(ShellTest, CtrlCWhileTypingDropsTheChunkForAFreshPrompt) {
    struct TypingCase {
        const char* name;
        std::vector<Turn> typing;  // ends waiting for Ctrl-C
    };
    const std::vector<TypingCase> cases = {
        {"one line", {{_primaryPrompt, "print('dro' .. 'pped')"}, {"'pped')", _ctrlC}}},
        {"continued",
         {{_primaryPrompt, "if true then\n"},
          {">> ", "print('dro' .. 'pped')"},
          {"'pped')", _ctrlC}}},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellRun run = shell({});
        run.turns = c.typing;
        // The search resumes past the echoed "'pped')", so this turn waits for the fresh prompt
        // after Ctrl-C, not an earlier one.
        run.turns.push_back({_primaryPrompt, "print('ke' .. 'pt')\n"});
        ShellResult result = run.runOnTerminal();
        EXPECT_EQ(result.status, 0) << result.err;
        // Dropping a typed chunk reports nothing.
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find("kept"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("dropped"), std::string::npos) << result.out;
        // The dropped text is never recorded, whether or not the history already holds entries.
        EXPECT_EQ(corvanite::test::readFile(dir_ + "/.lua_history").find("pped"),
                  std::string::npos);
    }
}

TEST_F(ShellTest, OverlappingRunsKeepEachOthersHistory) {
    // Markers that let the two sessions overlap: the second session creates `started` and waits
    // for `ended`, the first waits for `started`, and the test writes `ended` only after the first
    // has exited.
    const std::string started = dir_ + "/second-started";
    const std::string ended = dir_ + "/first-ended";
    const auto waitFor = [](const std::string& path) {
        // A Lua line that polls every 0.02 s through the shell until `path` exists.
        return "os.execute('while [ ! -e " + path + " ]; do sleep 0.02; done')\n";
    };
    ShellResult second;
    std::thread secondRun([&] {
        second = shell({}, "beta = 2\nos.execute('touch " + started + "')\n" + waitFor(ended))
                     .runOnTerminal();
    });
    // Started after the thread, and it blocks until the second session has typed its entry, so
    // both are open at once and the first ends while the second still runs.
    const ShellResult first = shell({}, "alpha = 1\n" + waitFor(started)).runOnTerminal();
    corvanite::test::writeFile(ended, "");
    secondRun.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    const std::string history = corvanite::test::readFile(dir_ + "/.lua_history");
    EXPECT_NE(history.find("alpha = 1"), std::string::npos) << history;
    EXPECT_NE(history.find("beta = 2"), std::string::npos) << history;
}

// The history file's entries as they are read back: a timestamp line starts each.
std::vector<std::string> historyEntries(const std::string& text) {
    // For "#1\nif x\ny\n#2\nz\n" this gives {"if x\ny", "z"}: a line of '#' and a digit opens an
    // entry, the next line starts its text, later lines join it after "\n", and lines before the
    // first such line are dropped.
    std::vector<std::string> entries;
    bool firstLine = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 1 && line[0] == '#' &&
            std::isdigit(static_cast<unsigned char>(line[1]))) {
            entries.emplace_back();
            firstLine = true;
        } else if (!entries.empty()) {
            entries.back() += (firstLine ? "" : "\n") + line;
            firstLine = false;
        }
    }
    return entries;
}

TEST_F(ShellTest, TheHistoryFileKeepsItsLatestThousandEntries) {
    std::string older;
    // 1200 plain lines with no timestamp lines.
    for (int i = 1; i <= 1200; ++i) {
        older += "old" + std::to_string(i) + "\n";
    }
    corvanite::test::writeFile(dir_ + "/.lua_history", older);
    ASSERT_EQ(shell({}, "if true then\nlatest = 1\nend\n").runOnTerminal().status, 0);
    const std::vector<std::string> entries =
        historyEntries(corvanite::test::readFile(dir_ + "/.lua_history"));
    // The 1200 old lines and the new entry make 1201; keeping the latest 1000 drops old1 to
    // old201, so "old202" comes first and the three-line chunk, kept as one entry, comes last.
    ASSERT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries.front(), "old202");
    EXPECT_EQ(entries.back(), "if true then\nlatest = 1\nend");
}

TEST_F(ShellTest, AChunkOfSeveralLinesComesBackAsOneEntry) {
    ASSERT_EQ(shell({}, "function twice(a)\n  return 2 * a\nend\nx = 1\n").runOnTerminal().status,
              0);
    ShellRun recall = shell({});
    const char* const up = "\x1b[A";
    // Two presses of `up` pass "x = 1" and recall the three-line definition, then "\r" enters it;
    // 42 is printed only if all three lines came back as one entry.
    recall.turns = {{_primaryPrompt, std::string(up) + up + "\r"},
                    {_primaryPrompt, "print(twice(21))\n"}};
    ShellResult result = recall.runOnTerminal();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("42"), std::string::npos) << result.out;
}

// The entries typed so far are in the file whichever way the session ends.
TEST_F(ShellTest, EachEntryReachesTheHistoryFileAsItIsEntered) {
    const struct {
        const char* name;
        Turn end;
    } cases[] = {
        {"os.exit", {"marked", "os.exit()\n"}},
        {"hang-up", {"marked", "", SIGHUP}},
        {"terminated", {"marked", "", SIGTERM}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case so the entries found come from this session alone.
        std::filesystem::remove(dir_ + "/.lua_history");
        ShellRun run = shell({}, "marker = 'kept'\nprint('mar' .. 'ked')\n");
        run.turns = {c.end};
        // Its status is not checked: only the history file matters.
        run.runOnTerminal();
        const std::vector<std::string> entries =
            historyEntries(corvanite::test::readFile(dir_ + "/.lua_history"));
        EXPECT_NE(std::find(entries.begin(), entries.end(), "marker = 'kept'"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "print('mar' .. 'ked')"),
                  entries.end());
    }
}

// The text of a history file that holds 1000 entries, the most it keeps.
std::string thousandEntries() {
    std::string text;
    for (int i = 1; i <= 1000; ++i) {
        // Each entry is a timestamp line "#1" followed by its text, the form historyEntries reads.
        text += "#1\nold" + std::to_string(i) + "\n";
    }
    return text;
}

// The file is made readable by its owner only, and stays so when it is cut.
TEST_F(ShellTest, TheHistoryFileIsReadableByItsOwnerOnly) {
    const std::string path = dir_ + "/.lua_history";
    const auto permissions = [&path] {
        // Masking with `all` keeps only the nine permission bits, dropping set-id and sticky bits.
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    ASSERT_EQ(shell({}, "first = 1\n").runOnTerminal().status, 0);
    EXPECT_EQ(permissions(), ownerOnly);
    { std::ofstream(path, std::ios::app) << thousandEntries(); }
    ASSERT_EQ(shell({}, "second = 2\n").runOnTerminal().status, 0);
    const std::vector<std::string> entries = historyEntries(corvanite::test::readFile(path));
    ASSERT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries.back(), "second = 2");
    EXPECT_EQ(permissions(), ownerOnly);
}

// A history file kept elsewhere through a symbolic link: the link stays, the file it points to
// takes the entries, also when it is cut.
TEST_F(ShellTest, AHistoryLinkStaysALink) {
    const struct {
        const char* name;
        std::string before;
        std::size_t entries;
    } cases[] = {
        {"a run", "", 1},
        {"a cut", thousandEntries(), 1000},
    };
    const std::string link = dir_ + "/.lua_history";
    std::filesystem::create_directory(dir_ + "/dotfiles");
    // The target is relative to the link's own directory, dir_.
    std::filesystem::create_symlink("dotfiles/lua_history", link);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight to the target; the link's state is checked after each run.
        corvanite::test::writeFile(dir_ + "/dotfiles/lua_history", c.before);
        ASSERT_EQ(shell({}, "linked = 1\n").runOnTerminal().status, 0);
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), "dotfiles/lua_history");
        const std::vector<std::string> entries =
            historyEntries(corvanite::test::readFile(dir_ + "/dotfiles/lua_history"));
        ASSERT_EQ(entries.size(), c.entries);
        EXPECT_EQ(entries.back(), "linked = 1");
    }
}

// Sessions that type at once into a full history file: each entry cuts the file, and the
// entries of every session stay.
TEST_F(ShellTest, SessionsTypingAtOnceIntoAFullHistoryKeepEachOthersEntries) {
    // 4 sessions of 25 lines add 100 entries to a full file; the result must stay at 1000 with all
    // 100 new entries present.
    corvanite::test::writeFile(dir_ + "/.lua_history", thousandEntries());
    const int sessions = 4;
    const int lines = 25;
    const auto line = [](int session, int i) {
        return "s" + std::to_string(session) + "_" + std::to_string(i) + " = 1";
    };
    std::vector<std::thread> runs;
    for (int session = 0; session < sessions; ++session) {
        // `session` is captured by value so each thread keeps its own number.
        runs.emplace_back([&, session] {
            std::string input;
            for (int i = 0; i < lines; ++i) {
                input += line(session, i) + "\n";
            }
            // Each run's result is ignored; only the history file is checked.
            shell({}, input).runOnTerminal();
        });
    }
    for (std::thread& run : runs) {
        run.join();
    }
    const std::vector<std::string> entries =
        historyEntries(corvanite::test::readFile(dir_ + "/.lua_history"));
    EXPECT_EQ(entries.size(), 1000u);
    for (int session = 0; session < sessions; ++session) {
        for (int i = 0; i < lines; ++i) {
            EXPECT_NE(std::find(entries.begin(), entries.end(), line(session, i)), entries.end())
                << line(session, i);
        }
    }
}

// Lines that come through a pipe are not recorded, so they push out nothing.
TEST_F(ShellTest, PipedInputLeavesTheHistoryAsItWas) {
    const std::string before = thousandEntries();
    corvanite::test::writeFile(dir_ + "/.lua_history", before);
    ShellResult result = shell({}, "piped = 1\nprint(piped + 1)\n").run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2\n");
    // Byte for byte the same: a full history is neither cut nor rewritten for piped input.
    EXPECT_EQ(corvanite::test::readFile(dir_ + "/.lua_history"), before);
}

// The prompt chunk asks for colour: prompts are coloured on a terminal, errors only when
// standard error is one too.
TEST_F(ShellTest, OnlyStreamsThatAreTerminalsAreColoured) {
    const std::string green = "\x1b[1;32m";
    const std::string red = "\x1b[1;31m";
    for (bool errorsOnTerminal : {false, true}) {
        SCOPED_TRACE(errorsOnTerminal ? "errors on the terminal" : "errors to a pipe");
        // With errors to a pipe they land in result.err uncoloured; with errors on the terminal
        // they come out in result.out coloured. In both cases result.err holds no escape
        // character.
        ShellRun run = shell({}, "error('bad')\n");
        run.errorsOnTerminal = errorsOnTerminal;
        ShellResult result = run.runOnTerminal();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(green), std::string::npos) << result.out;
        const std::string& errors = errorsOnTerminal ? result.out : result.err;
        EXPECT_NE(errors.find("corvanite: "), std::string::npos) << errors;
        EXPECT_EQ(errors.find(red) != std::string::npos, errorsOnTerminal) << errors;
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    }
}

// Ctrl-C ends a script's wait for the scheduler's thread, which an entry point keeps for as long
// as a marker file exists: the access gives "interrupted!", its work is withdrawn (it never
// runs, not even once the entry point has returned), and the prompt goes on.
TEST_F(ShellTest, CtrlCEndsAWaitForTheSchedulerAndWithdrawsItsWork) {
    struct AccessCase {
        const char* name;
        const char* access;  // from the prompt, while the entry point spins
    };
    const AccessCase cases[] = {
        {"read", "print(spinner.count.Value)"},
        {"write", "spinner.count.Value = 7"},
        {"array write", "spinner.pair.Value = {3, 4}"},
        {"execute", "spinner:GetEntryPoint('step'):Execute()"},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh each case, because the case before removed the marker.
        const std::string simulation = spinningWhileMarked();
        ShellRun run = shell({simulation});
        // The prompt comes once the script has seen the entry point start.
        run.turns = {{_primaryPrompt, std::string("print('wait' .. 'ing') ") + c.access + "\n"},
                     {"waiting", _ctrlC},
                     {_primaryPrompt, "os.remove('" + spinning_ +
                                          "') sim:Hold(true) print('count ' .. "
                                          "spinner.count.Value)\n"},
                     {_primaryPrompt, "print(6 * 7)\n"}};
        ShellResult result = run.runOnTerminal();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("corvanite: interrupted!\nstack traceback:"), std::string::npos)
            << result.err;
        EXPECT_NE(result.out.find("count 0"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("42"), std::string::npos) << result.out;
    }
}

// Ctrl-C while the table of an array write is read (here while its __index runs, from a SIGINT
// that it has a process send to the shell) ends the write at once: the element read before it
// is not waited for behind the scheduler's thread, and the prompt goes on.
TEST_F(ShellTest, CtrlCWhileAnArrayIsReadEndsItsWriteAtOnce) {
    // The simulation script returns once the entry point has started, so the first prompt comes
    // while it holds the thread.
    ShellRun run = shell({spinningWhileMarked()});
    // The table claims two elements but holds one, so reading the second calls __index. That
    // starts a background process which sends SIGINT to the shell, the parent of its sh, after 0.5
    // s, then busy-waits up to 30 s of processor time, so the signal arrives while __index still
    // runs.
    const std::string interruptingTable =
        "setmetatable({3}, {__len = function() return 2 end, __index = function() "
        "os.execute('(sleep 0.5; kill -INT $PPID) &') "
        "local began = os.clock() while os.clock() - began < 30 do end return 4 end})";
    run.turns = {{_primaryPrompt, "spinner.pair.Value = " + interruptingTable + "\n"},
                 {_primaryPrompt, "os.remove('" + spinning_ + "') sim:Hold(true) print(6 * 7)\n"}};
    ShellResult result = run.runOnTerminal();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("corvanite: interrupted!\nstack traceback:"), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("42"), std::string::npos) << result.out;
}

// A simulation whose Lua entry point never returns: when the state closes at the end of the
// prompt, the simulator interrupts it, logs the failure and the shell exits.
TEST_F(ShellTest, TheShellExitsPastARunawayEntryPoint) {
    // Marker the entry point removes on start; spinnerSimulation waits for it to vanish.
    const std::string marker = script("not-started", "");
    const std::string simulation = spinnerSimulation(
        "model = { configure = function(m)\n"
        "  m:AddEntryPoint('spin', '', function()\n"
        "    os.remove('" +
            marker +
            "')\n"
            "    while true do end\n"
            "  end)\n"
            "end }\n",
        marker);
    // Through pipes with no input, the prompt ends at once after the script; the expected output
    // names the entry point and the interruption, on standard output, and the shell still exits
    // with 0.
    ShellResult result = shell({simulation}).run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("spinning\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("/Models/spinner/spin"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("interrupted: the simulator is being destroyed"), std::string::npos)
        << result.out;
}

}  // namespace
