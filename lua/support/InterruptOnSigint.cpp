#include "InterruptOnSigint.h"

#include <atomic>

namespace corvanite {
namespace lua {

namespace {

// The state of the innermost scope; read by the signal handler, hence lock-free.
std::atomic<lua_State*> _interrupted{nullptr};
static_assert(std::atomic<lua_State*>::is_always_lock_free, "read in a signal handler");

void onSigint(int);

void handleSigint(void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, previous);
}

// The hook that the signal arms: raises the error once, and lets a later SIGINT interrupt again.
void raiseInterrupted(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    handleSigint(onSigint, nullptr);
    lua_pushstring(L, InterruptOnSigint::interruption);
    lua_error(L);
}

// Only async-signal-safe calls: lua_sethook is one.
void onSigint(int) {
    signal(SIGINT, SIG_DFL);
    lua_sethook(_interrupted.load(), raiseInterrupted,
                LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT, 1);
}

}  // namespace

InterruptOnSigint::InterruptOnSigint(lua_State* L) : L_(L), previousState_(_interrupted.load()) {
    _interrupted.store(L);
    handleSigint(onSigint, &previousAction_);
}

InterruptOnSigint::~InterruptOnSigint() {
    sigaction(SIGINT, &previousAction_, nullptr);
    if (lua_gethook(L_) == raiseInterrupted) {
        lua_sethook(L_, nullptr, 0, 0);
    }
    _interrupted.store(previousState_);
}

}  // namespace lua
}  // namespace corvanite
