#include "LuaEntryValue.h"

#include "LuaEntryReader.h"
#include "LuaStack.h"
#include "LuaValues.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "StackRestore.h"
#include "tarnkit/Exception.h"

namespace corvanite {
namespace lua {

namespace {

// The simple value of the kind from the Lua value at `index`, by the builder's policy; kind
// None and kinds above String8 give the empty value of the kind.
Smp::AnySimple valueAt(lua_State* L, int index, Smp::PrimitiveTypeKind kind) {
    return LuaValues::carriesValue(kind) ? LuaValues::fromLua(L, index, kind, LuaValues::builder)
                                         : Smp::AnySimple(kind);
}

// Writes every element of the array field from the table (or userdata) at `index`, after
// checking its length against the field's size.
void setArray(lua_State* L, Smp::ISimpleArrayField* field, int index, Smp::PrimitiveTypeKind kind) {
    LuaStack::checkTable(L, index, index);
    StackRestore restore(L);
    LuaStack::length(L, index);
    lua_Integer length = LuaStack::checkInteger(L, -1);
    lua_pop(L, 1);
    if (length < 0 || static_cast<Smp::UInt64>(length) != field->GetSize()) {
        throw tarnkit::ExInvalidType(field, "Lua table size does not match array size");
    }
    for (Smp::UInt64 i = 0; i < field->GetSize(); ++i) {
        LuaStack::getIndex(L, index, static_cast<lua_Integer>(i + 1));
        Smp::AnySimple element = valueAt(L, -1, kind);
        lua_pop(L, 1);
        field->SetValue(i, element);
    }
}

}  // namespace

void LuaEntryValue::forEachChild(
    bool nameFirst, const std::function<void(const std::string& name, EntryReader& entry)>& visit) {
    LuaStack::checkTable(L, index);
    LuaStack::forEachPair(L, index, [&](int key, int value) {
        std::string name;
        if (nameFirst) {
            name = LuaStack::checkName(L, key);
        }
        LuaStack::checkTable(L, value, value);
        if (!nameFirst) {
            name = LuaStack::checkName(L, key);
        }
        LuaEntryReader entry(L, value);
        visit(name, entry);
    });
}

void LuaEntryValue::writeSimple(Smp::ISimpleField& field, Smp::PrimitiveTypeKind kind) {
    field.SetValue(valueAt(L, index, kind));
}

void LuaEntryValue::writeArray(Smp::ISimpleArrayField& field, Smp::PrimitiveTypeKind kind) {
    setArray(L, &field, index, kind);
}

}  // namespace lua
}  // namespace corvanite
