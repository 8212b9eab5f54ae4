/*
 * Reads one component entry from the Lua stack: the name under "type", an optional string under
 * "description", and each key-value pair, with keys checked as names and values wrapped as
 * LuaEntryValue for the caller's visitor.
 */
#include "LuaEntryReader.h"

#include "LuaEntryValue.h"
#include "support/LuaStack.h"
#include "support/StackRestore.h"

namespace corvanite {
namespace lua {

std::string LuaEntryReader::type() {
    // Pops the fetched field on return, so the stack is left as it was found.
    StackRestore restore(L_);
    LuaStack::getField(L_, index_, "type");
    return LuaStack::checkName(L_, -1);
}

std::string LuaEntryReader::description() {
    StackRestore restore(L_);
    LuaStack::getField(L_, index_, "description");
    // A missing or non-string description reads as "", not an error.
    return lua_type(L_, -1) == LUA_TSTRING ? LuaStack::checkString(L_, -1) : std::string();
}

void LuaEntryReader::forEachKey(
    const std::function<void(const std::string& key, EntryValue& value)>& visit) {
    LuaStack::forEachPair(L_, index_, [&](int key, int value) {
        const std::string name = LuaStack::checkName(L_, key);
        LuaEntryValue entryValue(L_, value);
        visit(name, entryValue);
    });
}

}  // namespace lua
}  // namespace corvanite
