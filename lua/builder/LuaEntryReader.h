#pragma once
#include <lua.hpp>

#include "EntryReader.h"

namespace corvanite {
namespace lua {

// A component entry of the simulation table: the table (or userdata) at a stack position of the
// table's Lua state, read with Lua's rules and the binding's checks.
class LuaEntryReader : public EntryReader {
  public:
    LuaEntryReader(lua_State* L, int index) : L_(L), index_(lua_absindex(L, index)) {}

    std::string type() override;
    std::string description() override;
    void forEachKey(
        const std::function<void(const std::string& key, EntryValue& value)>& visit) override;

  private:
    lua_State* L_;
    int index_;
};

}  // namespace lua
}  // namespace corvanite
