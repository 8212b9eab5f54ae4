// corvanite: runs the Lua scripts of its command line in one Lua state, then the prompt.
#include <iostream>
#include <lua.hpp>
#include <sol/sol.hpp>
#include <string>

#include "support/InterruptOnSigint.h"
#include "support/SolHandlers.h"

namespace {

using corvanite::lua::InterruptOnSigint;
using corvanite::lua::SolHandlers;

// Written before each script.
const char* const _beforeScript = "print(\"plop\")";

const char* const _promptChunk =
    "local prompt = require 'prompt'\n"
    "prompt.name = 'corvanite'\n"
    "prompt.prompts = {'>  ', '>> '}\n"
    "prompt.colorize = true\n"
    "prompt.history = os.getenv('HOME') .. '/.lua_history'\n"
    "prompt.enter()\n";

struct Library {
    const char* name;
    lua_CFunction open;
};

// Opened in this order, each also as a global; coroutine, io and utf8 are not.
const Library _libraries[] = {
    {"base", luaopen_base},   {"package", luaopen_package}, {"string", luaopen_string},
    {"os", luaopen_os},       {"math", luaopen_math},       {"table", luaopen_table},
    {"debug", luaopen_debug},
};

void openLibraries(lua_State* L) {
    for (const Library& library : _libraries) {
        luaL_requiref(L, library.name, library.open, 1);
        lua_pop(L, 1);
    }
}

// Every chunk goes through sol2's protected run with the one script error handler, which
// reports the failure and throws sol::error. Ctrl-C interrupts the script that runs; the prompt
// handles Ctrl-C itself.
void runScripts(sol::state& lua, int argc, char** argv) {
    const InterruptOnSigint interrupt(lua.lua_state());
    for (int i = 1; i < argc; ++i) {
        lua.safe_script(_beforeScript, &SolHandlers::scriptError);
        lua.safe_script_file(argv[i], &SolHandlers::scriptError, sol::load_mode::any);
    }
}

void reportFailure(const char* text) {
    std::cerr << "Lua execution error: " << text << std::endl;
}

// Start-up, scripts and the prompt; a failure is reported before the state closes.
int runShell(sol::state& lua, int argc, char** argv) {
    try {
        SolHandlers::installExceptionHandler(lua.lua_state());
        openLibraries(lua.lua_state());
        runScripts(lua, argc, argv);
        lua.safe_script(_promptChunk, &SolHandlers::scriptError);
    } catch (const std::exception& e) {
        reportFailure(e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        sol::state lua(&SolHandlers::panic);
        return runShell(lua, argc, argv);
    } catch (const std::exception& e) {
        reportFailure(e.what());
        return 1;
    }
}
