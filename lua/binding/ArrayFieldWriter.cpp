/*
 * Copies a Lua table into a simple-array field element by element, leaving conversion, the size
 * error and storage to the caller's policy and callback.
 */
#include "ArrayFieldWriter.h"

#include "support/LuaStack.h"
#include "support/StackRestore.h"

namespace corvanite {
namespace lua {

void ArrayFieldWriter::write(lua_State* L, int index, Smp::ISimpleArrayField& field,
                             Smp::PrimitiveTypeKind kind, const Policy& policy,
                             const Store& store) {
    index = lua_absindex(L, index);
    LuaStack::checkTable(L, index, policy.reportedIndex != 0 ? policy.reportedIndex : index);
    StackRestore restore(L);
    LuaStack::length(L, index);
    const lua_Integer length = LuaStack::checkInteger(L, -1);
    lua_pop(L, 1);
    // A negative length is refused before the unsigned cast, which would otherwise turn -1 into
    // 2^64-1.
    if (length < 0 || static_cast<Smp::UInt64>(length) != field.GetSize()) {
        policy.refuseLength(field, length);
    }
    for (Smp::UInt64 i = 0; i < field.GetSize(); ++i) {
        // Lua positions start at 1, so field position i is read from table index i + 1.
        LuaStack::getIndex(L, index, static_cast<lua_Integer>(i + 1));
        const Smp::AnySimple element = policy.convert(kind, L, -1);
        lua_pop(L, 1);
        store(i, element);
    }
}

}  // namespace lua
}  // namespace corvanite
