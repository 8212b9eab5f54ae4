#include "LuaEntryReader.h"

#include "LuaEntryValue.h"
#include "support/LuaStack.h"
#include "support/StackRestore.h"

namespace corvanite {
namespace lua {

std::string LuaEntryReader::type() {
    StackRestore restore(L);
    LuaStack::getField(L, index, "type");
    return LuaStack::checkName(L, -1);
}

std::string LuaEntryReader::description() {
    StackRestore restore(L);
    LuaStack::getField(L, index, "description");
    return lua_type(L, -1) == LUA_TSTRING ? LuaStack::checkString(L, -1) : std::string();
}

void LuaEntryReader::forEachKey(
    const std::function<void(const std::string& key, EntryValue& value)>& visit) {
    LuaStack::forEachPair(L, index, [&](int key, int value) {
        const std::string name = LuaStack::checkName(L, key);
        LuaEntryValue entryValue(L, value);
        visit(name, entryValue);
    });
}

}  // namespace lua
}  // namespace corvanite
