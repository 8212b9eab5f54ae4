#pragma once
#include <sol/sol.hpp>
#include <string>

namespace corvanite {
namespace lua {

// An error meant for the script as a plain Lua error: its text is the message unchanged. The
// binding's exception handler turns it into a Lua error without writing the exception line
// that other exceptions get.
class LuaError : public sol::error {
  public:
    explicit LuaError(const std::string& message)
        : sol::error(sol::detail::direct_error, message) {}
};

}  // namespace lua
}  // namespace corvanite
