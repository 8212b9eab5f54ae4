// The Lua module `prompt`: an interactive Lua prompt on GNU readline.
//
//   prompt.name      program name, used for chunk names and error reports ("lua")
//   prompt.prompts   {primary, continuation} ({"> ", ">> "})
//   prompt.colorize  colour the prompts when standard output is a terminal, the errors when
//                    standard error is one (false)
//   prompt.history   history file, loaded when enter() starts; each chunk typed at a terminal
//                    is appended to it as it is entered (a multi-line chunk stays one entry),
//                    and it is cut to its latest 1000 entries; piped input is not recorded
//                    (none)
//   prompt.enter()   reads chunks until the end of input: a line is first tried as an
//                    expression ("return " .. line) whose values are printed, else as a
//                    statement, continued over further lines while it is incomplete; errors
//                    are reported with a traceback and the loop goes on. Ctrl-C while a chunk
//                    runs interrupts it with the error "interrupted!"; while typing, it drops
//                    the chunk and gives a fresh prompt.
//
// Works on a terminal through readline and on piped input line by line, without prompts.
// Everything kept between Lua calls lives on the Lua stack, so a Lua error leaves nothing
// behind in a C++ frame.
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <string>

#include "HistoryFile.h"
#include "LineReader.h"
#include "support/InterruptOnSigint.h"

namespace {

using corvanite::lua::InterruptOnSigint;
using corvanite::prompt::HistoryFile;
using corvanite::prompt::Input;
using corvanite::prompt::LineReader;

// Stack slots of enter(), set up by readSettings.
enum Slot { MODULE = 1, NAME, PRIMARY, CONTINUATION, HISTORY, FIRST_FREE };

const char* const _colourPrompt = "\001\033[1;32m\002";
const char* const _colourError = "\033[1;31m";
const char* const _colourOff = "\033[0m";
const char* const _colourOffPrompt = "\001\033[0m\002";

// Entries the history file keeps.
const int _historyEntries = 1000;
// loadChunk's status for a chunk that Ctrl-C dropped while it was typed.
const int _dropped = -1;

struct Session {
    bool terminal;      // standard input: lines are typed, and recorded in the history
    bool colourPrompt;  // standard output is a terminal and colour is asked for
    bool colourError;   // the same for standard error
};

// Pushes module[key] when it is a string, else the fallback.
void pushText(lua_State* L, const char* key, const char* fallback) {
    lua_getfield(L, MODULE, key);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, fallback);
    }
}

// Pushes prompts[i] when it is a string, else the fallback; with colour, wrapped in the
// escapes that readline knows to take as invisible.
void pushPrompt(lua_State* L, lua_Integer i, const char* fallback, bool colour) {
    lua_getfield(L, MODULE, "prompts");
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_geti(L, -1, i);
    } else {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, fallback);
    }
    if (colour) {
        lua_pushfstring(L, "%s%s%s", _colourPrompt, lua_tostring(L, -1), _colourOffPrompt);
        lua_remove(L, -2);
    }
}

Session readSettings(lua_State* L) {
    Session session;
    session.terminal = isatty(STDIN_FILENO) != 0;
    lua_getfield(L, MODULE, "colorize");
    const bool colour = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    session.colourPrompt = colour && isatty(STDOUT_FILENO) != 0;
    session.colourError = colour && isatty(STDERR_FILENO) != 0;
    pushText(L, "name", "lua");
    pushPrompt(L, 1, "> ", session.colourPrompt);
    pushPrompt(L, 2, ">> ", session.colourPrompt);
    lua_getfield(L, MODULE, "history");
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return session;
}

// Pushes the next line without its newline when there is one.
Input pushLine(lua_State* L, const Session& session, bool continuation) {
    std::string line;
    const Input input = LineReader(session.terminal)
                            .read(lua_tostring(L, continuation ? CONTINUATION : PRIMARY), line);
    if (input == Input::Line) {
        lua_pushlstring(L, line.data(), line.size());
    }
    return input;
}

// Writes the message on standard error as "name: message".
void report(lua_State* L, const Session& session, const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s: %s%s\n", session.colourError ? _colourError : "",
                 lua_tostring(L, NAME), message, session.colourError ? _colourOff : "");
    std::fflush(stderr);
}

// Message handler: the error as text, followed by the traceback.
int traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
            return 1;
        }
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

bool incomplete(lua_State* L, int status) {
    if (status != LUA_ERRSYNTAX) {
        return false;
    }
    size_t length = 0;
    const char* message = lua_tolstring(L, -1, &length);
    const size_t mark = std::strlen("<eof>");
    return length >= mark && std::strcmp(message + length - mark, "<eof>") == 0;
}

int loadText(lua_State* L, const char* text) {
    lua_pushfstring(L, "=%s", lua_tostring(L, NAME));
    int status = luaL_loadbuffer(L, text, std::strlen(text), lua_tostring(L, -1));
    lua_remove(L, -2);
    return status;
}

// With the first line on top: replaces it by the loaded chunk (status LUA_OK) or by the
// error message, and leaves the whole text of the chunk below it for the history. Reads
// further lines while the statement is incomplete; gives _dropped when Ctrl-C drops it.
int loadChunk(lua_State* L, const Session& session) {
    lua_pushfstring(L, "return %s", lua_tostring(L, -1));
    int status = loadText(L, lua_tostring(L, -1));
    lua_remove(L, -2);
    if (status == LUA_OK) {
        return status;
    }
    lua_pop(L, 1);
    for (;;) {
        status = loadText(L, lua_tostring(L, -1));
        if (!incomplete(L, status)) {
            return status;
        }
        const Input input = pushLine(L, session, true);
        if (input != Input::Line) {
            return input == Input::Dropped ? _dropped : status;
        }
        // text, message, line -> text .. "\n" .. line
        lua_remove(L, -2);
        lua_pushliteral(L, "\n");
        lua_insert(L, -2);
        lua_concat(L, 3);
    }
}

// The history file, when prompt.history names one; made where it is used, so that no C++
// object lives across Lua calls.
void loadHistory(lua_State* L) {
    using_history();
    if (lua_type(L, HISTORY) == LUA_TSTRING) {
        HistoryFile(lua_tostring(L, HISTORY), _historyEntries).load();
    }
}

// A chunk typed at a terminal goes into the history, and into its file at once.
void remember(lua_State* L, int textIndex, const Session& session) {
    const char* text = lua_tostring(L, textIndex);
    if (!session.terminal || text == nullptr || text[0] == '\0') {
        return;
    }
    add_history(text);
    if (lua_type(L, HISTORY) == LUA_TSTRING) {
        HistoryFile(lua_tostring(L, HISTORY), _historyEntries).add(text);
    }
}

// Calls the chunk on top with the traceback handler and prints its values with `print`; Ctrl-C
// interrupts both.
void run(lua_State* L, const Session& session) {
    const InterruptOnSigint interrupt(L);
    const int base = lua_gettop(L);
    lua_pushcfunction(L, traceback);
    lua_insert(L, base);
    int status = lua_pcall(L, 0, LUA_MULTRET, base);
    lua_remove(L, base);
    if (status != LUA_OK) {
        report(L, session, lua_tostring(L, -1));
        return;
    }
    const int results = lua_gettop(L) - base + 1;
    if (results > 0) {
        lua_getglobal(L, "print");
        lua_insert(L, base);
        if (lua_pcall(L, results, 0, 0) != LUA_OK) {
            report(L, session,
                   lua_pushfstring(L, "error calling 'print' (%s)", lua_tostring(L, -1)));
        }
    }
    std::fflush(stdout);
}

int enter(lua_State* L) {
    lua_settop(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    const Session session = readSettings(L);
    rl_readline_name = lua_tostring(L, NAME);
    loadHistory(L);
    while (true) {
        lua_settop(L, FIRST_FREE - 1);
        const Input input = pushLine(L, session, false);
        if (input == Input::End) {
            break;
        }
        if (input == Input::Dropped) {
            continue;
        }
        const int text = lua_gettop(L);
        const int status = loadChunk(L, session);
        if (status == _dropped) {
            continue;
        }
        remember(L, text, session);
        if (status == LUA_OK) {
            run(L, session);
        } else {
            report(L, session, lua_tostring(L, -1));
        }
    }
    if (session.terminal) {
        std::fputs("\n", stdout);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

extern "C" int luaopen_prompt(lua_State* L) {
    lua_newtable(L);
    lua_pushliteral(L, "lua");
    lua_setfield(L, -2, "name");
    lua_createtable(L, 2, 0);
    lua_pushliteral(L, "> ");
    lua_rawseti(L, -2, 1);
    lua_pushliteral(L, ">> ");
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, "prompts");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "colorize");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, enter, 1);
    lua_setfield(L, -2, "enter");
    return 1;
}
