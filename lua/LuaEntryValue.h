#pragma once
#include <lua.hpp>

#include "EntryReader.h"

namespace corvanite {
namespace lua {

// A value of the simulation table at a stack position of its Lua state: a table of child
// entries (table checks: -1 for the table, the entry's own position for each entry), or a
// field's initial value converted by the builder's policy.
class LuaEntryValue : public EntryValue {
  public:
    LuaEntryValue(lua_State* L, int index) : L(L), index(lua_absindex(L, index)) {}

    void forEachChild(
        bool nameFirst,
        const std::function<void(const std::string& name, EntryReader& entry)>& visit) override;
    void writeSimple(Smp::ISimpleField& field, Smp::PrimitiveTypeKind kind) override;
    void writeArray(Smp::ISimpleArrayField& field, Smp::PrimitiveTypeKind kind) override;

  private:
    lua_State* L;
    int index;
};

}  // namespace lua
}  // namespace corvanite
