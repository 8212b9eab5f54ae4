#pragma once
#include <lua.hpp>

#include "EntryReader.h"

namespace corvanite {
namespace lua {

// A value of the simulation table at a stack position of its Lua state, read with Lua's rules
// and the binding's checks: a table of child entries (table checks: -1 for the table, the
// entry's own position for each entry), a field's initial value converted by the builder's
// policy, or any other value the builder reads.
class LuaEntryValue : public EntryValue {
  public:
    LuaEntryValue(lua_State* L, int index) : L_(L), index_(lua_absindex(L, index)) {}

    void forEachChild(
        bool nameFirst,
        const std::function<void(const std::string& name, EntryReader& entry)>& visit) override;
    void writeSimple(Smp::ISimpleField& field, Smp::PrimitiveTypeKind kind) override;
    void writeArray(Smp::ISimpleArrayField& field, Smp::PrimitiveTypeKind kind) override;
    void withField(const char* key, const std::function<void(EntryValue&)>& visit) override;
    void forEachPair(const std::function<void(EntryValue& key, EntryValue& value)>& visit) override;
    bool isTable() override;
    void checkEntry() override;
    std::string name() override;
    std::string nameIfString() override;
    std::optional<double> number() override;
    std::optional<Smp::Int64> integer() override;

  private:
    lua_State* L_;
    int index_;
};

}  // namespace lua
}  // namespace corvanite
