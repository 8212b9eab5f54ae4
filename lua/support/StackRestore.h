#pragma once
#include <lua.hpp>

namespace corvanite {
namespace lua {

// Restores the Lua stack's top on scope exit, so that an exception leaves the stack as the
// frame found it; reserves room for `slots` values first (LuaError when there is none).
class StackRestore {
  public:
    explicit StackRestore(lua_State* L, int slots = 0);
    ~StackRestore() { lua_settop(L_, top_); }
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;

  private:
    lua_State* L_;
    int top_;
};

}  // namespace lua
}  // namespace corvanite
