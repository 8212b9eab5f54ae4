#pragma once
#include <lua.hpp>
#include <sol/sol.hpp>
#include <string>

namespace corvanite {
namespace lua {

// An error meant for the script as a plain Lua error: its text is the message unchanged. The
// binding's exception handler turns it into a Lua error without writing the exception line
// that other exceptions get. An error that Lua raised with a value other than a string keeps
// that value in its Lua state (ProtectedCall::keepRaised), and the handler raises the value
// itself again when it runs in that state.
class LuaError : public sol::error {
  public:
    explicit LuaError(const std::string& message, const lua_State* keptIn = nullptr)
        : sol::error(sol::detail::direct_error, message), keptIn_(keptIn) {}

    // The main thread of the Lua state that keeps the raised value; null when there is none.
    const lua_State* keptIn() const { return keptIn_; }

  private:
    const lua_State* keptIn_;
};

}  // namespace lua
}  // namespace corvanite
