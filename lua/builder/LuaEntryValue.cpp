/*
 * Reads one value of the simulation table at a fixed stack position. Tables can be walked as named
 * child entries or as raw pairs, fields can be looked up, and scalars can be read or written into
 * simple and array fields through anyFromLua. Nested values come from the same state and live only
 * while their visitor runs.
 */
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

// Length handler of the array policy: a table whose length differs from the array's size is
// refused with ExInvalidType rather than adjusted.
void refuseLength(Smp::ISimpleArrayField& field, lua_Integer) {
    throw tarnkit::ExInvalidType(&field, "Lua table size does not match array size");
}

const ArrayFieldWriter::Policy _arrayPolicy{0, &refuseLength, &anyFromLua};

}  // namespace

void LuaEntryValue::forEachChild(
    bool nameFirst, const std::function<void(const std::string& name, EntryReader& entry)>& visit) {
    LuaStack::checkTable(L_, index_);
    LuaStack::forEachPair(L_, index_, [&](int key, int value) {
        std::string name;
        // nameFirst picks which check runs first for a pair whose key and value are both wrong,
        // and so which error is raised.
        if (nameFirst) {
            name = LuaStack::checkName(L_, key);
        }
        // Passing the value's own position as the reported index makes the error name that entry
        // rather than the parent table.
        LuaStack::checkTable(L_, value, value);
        if (!nameFirst) {
            name = LuaStack::checkName(L_, key);
        }
        LuaEntryReader entry(L_, value);
        visit(name, entry);
    });
}

void LuaEntryValue::writeSimple(Smp::ISimpleField& field, Smp::PrimitiveTypeKind kind) {
    field.SetValue(anyFromLua(kind, L_, index_));
}

void LuaEntryValue::writeArray(Smp::ISimpleArrayField& field, Smp::PrimitiveTypeKind kind) {
    ArrayFieldWriter::write(L_, index_, field, kind, _arrayPolicy,
                            [&field](Smp::UInt64 position, const Smp::AnySimple& element) {
                                field.SetValue(position, element);
                            });
}

void LuaEntryValue::withField(const char* key, const std::function<void(EntryValue&)>& visit) {
    // The field is popped when withField returns, so the LuaEntryValue handed to visit must not be
    // kept beyond the call.
    StackRestore restore(L_);
    LuaStack::getField(L_, index_, key);
    LuaEntryValue value(L_, -1);
    visit(value);
}

void LuaEntryValue::forEachPair(
    const std::function<void(EntryValue& key, EntryValue& value)>& visit) {
    LuaStack::checkTable(L_, index_);
    LuaStack::forEachPair(L_, index_, [&](int key, int value) {
        LuaEntryValue keyValue(L_, key);
        LuaEntryValue valueValue(L_, value);
        visit(keyValue, valueValue);
    });
}

bool LuaEntryValue::isTable() {
    const int type = lua_type(L_, index_);
    // Userdata counts as a table here, matching checkTable.
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

void LuaEntryValue::checkEntry() {
    LuaStack::checkTable(L_, index_, index_);
}

std::string LuaEntryValue::name() {
    return LuaStack::checkName(L_, index_);
}

std::string LuaEntryValue::nameIfString() {
    // A non-string gives "", but a string holding a NUL byte still raises through checkName.
    return lua_type(L_, index_) == LUA_TSTRING ? LuaStack::checkName(L_, index_) : std::string();
}

std::optional<double> LuaEntryValue::number() {
    if (lua_type(L_, index_) != LUA_TNUMBER) {
        return std::nullopt;
    }
    return lua_tonumber(L_, index_);
}

std::optional<Smp::Int64> LuaEntryValue::integer() {
    // lua_isinteger accepts only the integer subtype: 2 gives 2, while 2.0 or the string "2" gives
    // nullopt.
    if (!lua_isinteger(L_, index_)) {
        return std::nullopt;
    }
    return lua_tointeger(L_, index_);
}

}  // namespace lua
}  // namespace corvanite
