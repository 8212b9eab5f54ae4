#include "LuaEntryValue.h"

#include "LuaEntryReader.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "binding/ArrayFieldWriter.h"
#include "binding/LuaValues.h"
#include "support/LuaStack.h"
#include "support/StackRestore.h"
#include "tarnkit/Exception.h"

namespace corvanite {
namespace lua {

namespace {

void refuseLength(Smp::ISimpleArrayField& field, lua_Integer) {
    throw tarnkit::ExInvalidType(&field, "Lua table size does not match array size");
}

const ArrayFieldWriter::Policy _arrayPolicy{0, &refuseLength, &anyFromLua};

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
    field.SetValue(anyFromLua(kind, L, index));
}

void LuaEntryValue::writeArray(Smp::ISimpleArrayField& field, Smp::PrimitiveTypeKind kind) {
    ArrayFieldWriter::write(L, index, field, kind, _arrayPolicy,
                            [&field](Smp::UInt64 position, const Smp::AnySimple& element) {
                                field.SetValue(position, element);
                            });
}

void LuaEntryValue::withField(const char* key, const std::function<void(EntryValue&)>& visit) {
    StackRestore restore(L);
    LuaStack::getField(L, index, key);
    LuaEntryValue value(L, -1);
    visit(value);
}

void LuaEntryValue::forEachPair(
    const std::function<void(EntryValue& key, EntryValue& value)>& visit) {
    LuaStack::checkTable(L, index);
    LuaStack::forEachPair(L, index, [&](int key, int value) {
        LuaEntryValue keyValue(L, key);
        LuaEntryValue valueValue(L, value);
        visit(keyValue, valueValue);
    });
}

bool LuaEntryValue::isTable() {
    const int type = lua_type(L, index);
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

void LuaEntryValue::checkEntry() {
    LuaStack::checkTable(L, index, index);
}

std::string LuaEntryValue::name() {
    return LuaStack::checkName(L, index);
}

std::string LuaEntryValue::nameIfString() {
    return lua_type(L, index) == LUA_TSTRING ? LuaStack::checkName(L, index) : std::string();
}

std::optional<double> LuaEntryValue::number() {
    if (lua_type(L, index) != LUA_TNUMBER) {
        return std::nullopt;
    }
    return lua_tonumber(L, index);
}

std::optional<Smp::Int64> LuaEntryValue::integer() {
    if (!lua_isinteger(L, index)) {
        return std::nullopt;
    }
    return lua_tointeger(L, index);
}

}  // namespace lua
}  // namespace corvanite
