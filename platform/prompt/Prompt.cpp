// The Lua module `prompt`: an interactive Lua prompt on GNU readline.
//
//   prompt.name      program name, used for chunk names and error reports ("lua")
//   prompt.prompts   {primary, continuation} ({"> ", ">> "})
//   prompt.colorize  colour prompts and errors when standard output is a terminal (false)
//   prompt.history   history file, loaded when enter() starts; when it returns, the chunks of
//                    this run are appended to it (a multi-line chunk stays one entry) and it
//                    is cut to its latest 1000 entries (none)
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
#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "HistoryFile.h"
#include "InterruptOnSigint.h"

namespace {

using corvanite::prompt::HistoryFile;
using corvanite::prompt::InterruptOnSigint;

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
    bool terminal;
    bool colour;
    int newEntries;  // history entries added by this run
};

enum class Input { Line, End, Dropped };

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
    session.newEntries = 0;
    lua_getfield(L, MODULE, "colorize");
    session.colour = lua_toboolean(L, -1) != 0 && isatty(STDOUT_FILENO) != 0;
    lua_pop(L, 1);
    pushText(L, "name", "lua");
    pushPrompt(L, 1, "> ", session.colour);
    pushPrompt(L, 2, ">> ", session.colour);
    lua_getfield(L, MODULE, "history");
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return session;
}

volatile std::sig_atomic_t _sigintWhileReading = 0;

void noteSigint(int) {
    _sigintWhileReading = 1;
}

// While a line is read, SIGINT only marks it as dropped. It is blocked except while waiting for
// input (`waitMask`), so that it cannot slip in between the check and the wait.
class ReadingScope {
  public:
    ReadingScope() {
        _sigintWhileReading = 0;
        struct sigaction action {};
        action.sa_handler = noteSigint;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousAction_);
        sigset_t sigint;
        sigemptyset(&sigint);
        sigaddset(&sigint, SIGINT);
        sigprocmask(SIG_BLOCK, &sigint, &previousMask_);
        waitMask = previousMask_;
        sigdelset(&waitMask, SIGINT);
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
    ~ReadingScope() {
        sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
        sigaction(SIGINT, &previousAction_, nullptr);
    }

    bool interrupted() const { return _sigintWhileReading != 0; }
    // Waits until standard input can be read or SIGINT comes; false on an input error.
    bool wait() const {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        return ppoll(&input, 1, nullptr, &waitMask) >= 0 || errno == EINTR;
    }

    sigset_t waitMask;

  private:
    struct sigaction previousAction_;
    sigset_t previousMask_;
};

// What readline's callback interface hands over: the line, once it is complete.
struct TypedLine {
    bool complete = false;
    char* text = nullptr;  // null at the end of input
};
TypedLine _typed;

void takeLine(char* text) {
    _typed.complete = true;
    _typed.text = text;
    rl_callback_handler_remove();
}

// Forgets the line being typed, shows the interruption and puts the terminal back.
void dropTypedLine() {
    rl_free_line_state();
    rl_callback_sigcleanup();
    rl_replace_line("", 0);
    rl_echo_signal_char(SIGINT);
    rl_crlf();
    rl_callback_handler_remove();
}

// A line typed on the terminal through readline's callback interface, so that Ctrl-C can drop it.
Input readTyped(const char* prompt, char** line) {
    const ReadingScope reading;
    _typed = TypedLine();
    rl_callback_handler_install(prompt, takeLine);
    while (!_typed.complete) {
        if (!reading.wait()) {
            rl_callback_handler_remove();
            return Input::End;
        }
        if (reading.interrupted()) {
            dropTypedLine();
            return Input::Dropped;
        }
        rl_callback_read_char();
    }
    *line = _typed.text;
    return *line != nullptr ? Input::Line : Input::End;
}

// A line of piped input without its newline.
Input readPiped(char** line) {
    const ReadingScope reading;
    sigprocmask(SIG_SETMASK, &reading.waitMask, nullptr);  // getline waits unmasked
    size_t capacity = 0;
    const ssize_t length = getline(line, &capacity, stdin);
    if (length >= 0) {
        if (length > 0 && (*line)[length - 1] == '\n') {
            (*line)[length - 1] = '\0';
        }
        return Input::Line;
    }
    std::free(*line);
    *line = nullptr;
    if (!reading.interrupted()) {
        return Input::End;
    }
    std::clearerr(stdin);
    return Input::Dropped;
}

// Pushes the next line without its newline when there is one.
Input pushLine(lua_State* L, const Session& session, bool continuation) {
    char* line = nullptr;
    const Input input =
        session.terminal ? readTyped(lua_tostring(L, continuation ? CONTINUATION : PRIMARY), &line)
                         : readPiped(&line);
    if (input == Input::Line) {
        lua_pushstring(L, line);
        std::free(line);
    }
    return input;
}

// Writes the message on standard error as "name: message".
void report(lua_State* L, const Session& session, const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s: %s%s\n", session.colour ? _colourError : "", lua_tostring(L, NAME),
                 message, session.colour ? _colourOff : "");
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

void remember(lua_State* L, int textIndex, Session& session) {
    const char* text = lua_tostring(L, textIndex);
    if (text != nullptr && text[0] != '\0') {
        add_history(text);
        ++session.newEntries;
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

void saveHistory(lua_State* L, const Session& session) {
    if (lua_type(L, HISTORY) == LUA_TSTRING) {
        HistoryFile(lua_tostring(L, HISTORY), _historyEntries).save(session.newEntries);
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
    Session session = readSettings(L);
    rl_readline_name = lua_tostring(L, NAME);
    rl_catch_signals = 0;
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
    saveHistory(L, session);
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
