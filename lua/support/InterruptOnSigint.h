#pragma once
// Ctrl-C for a Lua interpreter, as the stock one behaves: while a scope is alive, SIGINT makes
// the Lua code running in its state raise the error "interrupted!" at its next instruction,
// call or return. A second SIGINT before that ends the process (code stuck outside Lua cannot
// be interrupted otherwise). Scopes nest; each puts back the handling it found.
#include <signal.h>

#include <lua.hpp>

namespace corvanite {
namespace lua {

class InterruptOnSigint {
  public:
    // The error's text.
    static constexpr const char* interruption = "interrupted!";

    explicit InterruptOnSigint(lua_State* L);
    InterruptOnSigint(const InterruptOnSigint&) = delete;
    InterruptOnSigint& operator=(const InterruptOnSigint&) = delete;
    // Puts the previous handling back and drops an interruption that came too late to be raised.
    ~InterruptOnSigint();

  private:
    lua_State* L_;
    lua_State* previousState_;
    struct sigaction previousAction_;
};

}  // namespace lua
}  // namespace corvanite
