/*
 * Records the top, then reserves room; a failed reserve throws before anything is pushed.
 */
#include "StackRestore.h"

#include "LuaStack.h"

namespace corvanite {
namespace lua {

StackRestore::StackRestore(lua_State* L, int slots) : L_(L), top_(lua_gettop(L)) {
    if (slots > 0) {
        LuaStack::reserve(L, slots);
    }
}

}  // namespace lua
}  // namespace corvanite
