/*
 * Implements the Value property of SMP fields for the Lua binding. Reads take a simple field's
 * value; writes convert a Lua value or table with the binding policy and then apply it. Each read
 * and write of the field itself happens inside accessOutside, and for a simple field the
 * conversion from Lua runs before it, so a wrong value throws before the field is touched. Array
 * writes collect their elements through ArrayFieldWriter and apply them in one access.
 */
#include "FieldBinding.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArrayFieldWriter.h"
#include "LuaValues.h"
#include "OutsideAccess.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "support/InterruptOnSigint.h"
#include "support/LuaError.h"
#include "support/LuaStack.h"
#include "support/StackRestore.h"

using corvanite::lua::ArrayFieldWriter;
using corvanite::lua::InterruptOnSigint;
using corvanite::lua::LuaError;
using corvanite::lua::LuaStack;
using corvanite::lua::LuaValues;
using corvanite::lua::StackRestore;

namespace {

using Kind = Smp::PrimitiveTypeKind;

Kind fieldKind(const Smp::IField& field) {
    const Smp::Publication::IType* type = field.GetType();
    // A field without a type gives kind None, which the value conversions refuse.
    return type != nullptr ? type->GetPrimitiveTypeKind() : Kind::PTK_None;
}

// Kind None and kinds above String8 carry no value to set.
void requireValueKind(Kind kind) {
    if (!LuaValues::carriesValue(kind)) {
        throw std::runtime_error(std::string("Can't set value, primitive of type") +
                                 Smp::toString(kind) + " not supported");
    }
}

[[noreturn]] void refuseLength(Smp::ISimpleArrayField& field, lua_Integer length) {
    throw std::runtime_error("Lua table size " + std::to_string(static_cast<Smp::UInt64>(length)) +
                             " does not match field size " + std::to_string(field.GetSize()));
}

Smp::AnySimple convertElement(Kind kind, lua_State* L, int index) {
    return anyFromLua(kind, L, index);
}

// Position -1 is reported for a failed table check, because the table is the value just pushed on
// top.
const ArrayFieldWriter::Policy _arrayPolicy{-1, &refuseLength, &convertElement};

// Whether the failure is the script's interruption (Ctrl-C), raised while its table was read.
bool isInterruption(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const LuaError& e) {
        // An interruption is recognised only as a LuaError whose message equals
        // InterruptOnSigint::interruption. Any other exception, or none, is not one.
        return std::string(e.what()) == InterruptOnSigint::interruption;
    } catch (...) {
        return false;
    }
}

// Every element from the Lua table (or table-like userdata) of the field's size, in order:
// converted on the script's thread, then written in one access: the elements before a failing
// one, or all of them. When the failure is the script's interruption, the elements before it
// are written only if that needs no wait: the script has asked to stop waiting.
void setArrayValue(Smp::ISimpleArrayField& field, Kind kind, const sol::object& value) {
    lua_State* L = value.lua_state();
    const StackRestore restore(L, 1);
    LuaStack::pushReference(L, value);
    // The collector callback only appends, so the field is untouched until the walk ends, whether
    // it succeeds or fails.
    std::vector<Smp::AnySimple> elements;
    std::exception_ptr failure;
    try {
        ArrayFieldWriter::write(L, -1, field, kind, _arrayPolicy,
                                [&elements](Smp::UInt64, const Smp::AnySimple& element) {
                                    elements.push_back(element);
                                });
    } catch (...) {
        failure = std::current_exception();
    }
    // With no converted element there is nothing to write, so no access is made.
    if (!elements.empty()) {
        corvanite::lua::accessOutside(
            L, &field,
            [&field, &elements] {
                for (Smp::UInt64 i = 0; i < elements.size(); ++i) {
                    field.SetValue(i, elements[i]);
                }
            },
            isInterruption(failure));
    }
    if (failure) {
        // The failure is rethrown after the partial write, so the script still sees the conversion
        // error or the interruption.
        std::rethrow_exception(failure);
    }
}
}  // namespace

sol::object fieldGetValue(Smp::IField* field, sol::this_state state) {
    auto* simple = dynamic_cast<Smp::ISimpleField*>(field);
    if (simple == nullptr) {
        // Arrays and other non-simple fields read as nil.
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
    if (!LuaValues::carriesValue(simple->GetPrimitiveTypeKind())) {
        throw std::runtime_error(std::string("Can't get value, primitive type of") +
                                 simple->GetName() + " not supported");
    }
    Smp::AnySimple value;
    // The read is done inside accessOutside, and the Lua value is built after it returns.
    corvanite::lua::accessOutside(state, field, [simple, &value] { value = simple->GetValue(); });
    return LuaValues::toLua(state, value);
}

void fieldSetValue(Smp::IField* field, sol::object value) {
    if (field == nullptr) {
        return;
    }
    const Kind kind = fieldKind(*field);
    // A field that is neither simple nor a simple array is left unchanged and raises no error.
    if (auto* simple = dynamic_cast<Smp::ISimpleField*>(field)) {
        // Conversion comes first, so a value of the wrong type throws before any access to the
        // field.
        const Smp::AnySimple converted = anyFromLua(kind, value);
        corvanite::lua::accessOutside(value.lua_state(), field,
                                      [simple, &converted] { simple->SetValue(converted); });
    } else if (auto* array = dynamic_cast<Smp::ISimpleArrayField*>(field)) {
        setArrayValue(*array, kind, value);
    }
}

Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value) {
    requireValueKind(kind);
    // Uses the binding policy, unlike the corvanite::lua overloads, which use the builder policy
    // and do not throw for kinds without a value.
    return LuaValues::fromLua(value, kind, LuaValues::binding);
}

Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, lua_State* L, int index) {
    requireValueKind(kind);
    return LuaValues::fromLua(L, index, kind, LuaValues::binding);
}
