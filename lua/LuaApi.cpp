/*
 * Exposes an SMP simulator to Lua as a loadable module. Opening the module builds a table with
 * UUID helpers, CreateSimulator and an Smp table of usertypes; the other functions are the
 * callbacks those usertypes bind. CreateSimulator loads a kernel library, makes a simulator, hands
 * it and the library to SimulatorOwner for the state, and attaches a LuaBuilder configured from
 * the same table. Objects returned to Lua are cast to the most specific interface in _casts, and
 * field values cross between AnySimple and Lua through luaFromAny and anyFromLua, with each field
 * read or write run inside accessOutside.
 */
#include "LuaApi.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DLib.h"
#include "LuaBuilder.h"
#include "LuaError.h"
#include "LuaStack.h"
#include "OutsideAccess.h"
#include "SimulatorOwner.h"
#include "Smp/IComposite.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IOutputField.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/ITimeKeeper.h"
#include "Smp/Uuid.h"
#include "SolHandlers.h"
#include "Usertypes.h"
#include "tarnkit/Utils.h"

using corvanite::lua::LuaError;
using corvanite::lua::LuaStack;

namespace {

using Kind = Smp::PrimitiveTypeKind;
using KernelEntry = Smp::ISimulator* (*)(Smp::String8, Smp::String8, Smp::IObject*);

// Name and description under which CreateSimulator adds its LuaBuilder service to each new
// simulator.
const char* const _builderName = "LuaBuilder";
const char* const _builderDescription = "Simulation builder from lua script";

// --- module functions ------------------------------------------------------------------------

Smp::Uuid uuidFromText(Smp::String8 text) {
    return Smp::Uuid(text);
}

Smp::Uuid uuidGenerate(Smp::String8 text) {
    return tarnkit::Utils::GenerateUuid(text);
}

// Builds the module table on the requiring state; sol2 errors leave as exceptions.
int openModule(lua_State* L) {
    // Opens the base library into the requiring state and stores it as global base; luaL_requiref
    // leaves a copy on the stack, which the pop removes.
    luaL_requiref(L, "base", luaopen_base, 1);
    lua_pop(L, 1);
    corvanite::lua::SolHandlers::installExceptionHandler(L);
    sol::state_view lua(L);
    sol::table module = lua.create_table();
    module.set_function("Uuid", &uuidFromText);
    module.set_function("GenerateUuid", &uuidGenerate);
    module.set_function("CreateSimulator", &CreateSimulator);
    sol::table smp = lua.create_table();
    module["Smp"] = smp;
    corvanite::lua::Usertypes::registerAll(smp);
    // Returns the count of pushed values: one, the module table.
    return sol::stack::push(L, module);
}

// --- object casts ----------------------------------------------------------------------------

// The object as usertype T when it implements T.
template <typename T>
bool castTo(Smp::IObject* object, lua_State* L, sol::object& result) {
    // dynamic_cast finds the interface even when it is not the object's first base; result stays
    // untouched on failure, so solCastObject keeps nil until some cast succeeds.
    auto* cast = dynamic_cast<T*>(object);
    if (cast != nullptr) {
        result = sol::make_object(L, cast);
    }
    return cast != nullptr;
}

using Cast = bool (*)(Smp::IObject*, lua_State*, sol::object&);

// Tried in this order: the first interface that the object implements picks its usertype.
const Cast _casts[] = {
    &castTo<Smp::IOutputField>, &castTo<Smp::IField>,
    &castTo<Smp::IEntryPoint>,  &castTo<Smp::Services::IResolver>,
    &castTo<Smp::ISimulator>,   &castTo<Smp::IComponent>,
    &castTo<Smp::IObject>,
};

// "[n]" for the one-based Lua position i: n = i - 1 on the low 32 bits, wrapping.
std::string elementName(lua_Integer position) {
    // Examples: position 1 gives "[0]", 0 wraps to "[-1]", and 2^32 + 3 keeps its low 32 bits, 3,
    // and gives "[2]".
    auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(position));
    auto zeroBased = static_cast<std::int32_t>(low - 1u);
    return "[" + std::to_string(zeroBased) + "]";
}

std::string childName(const sol::object& key) {
    lua_State* L = key.lua_state();
    key.push();
    std::string name;
    // A numeric string such as "3" is a Lua string and becomes the name "3", not an index; a float
    // key such as 1.5 is neither and leaves the name empty.
    if (lua_type(L, -1) == LUA_TSTRING) {
        name = lua_tostring(L, -1);
    } else if (lua_isinteger(L, -1)) {
        name = elementName(lua_tointeger(L, -1));
    }
    lua_pop(L, 1);
    return name;
}

// The value as a pointer of usertype T, nil as null; the binding's type-check texts otherwise.
template <typename T>
T* checkObject(const sol::object& value) {
    lua_State* L = value.lua_state();
    value.push();
    const char* reason = nullptr;
    // The handler only keeps sol2's message; the throw is left to the code below, which puts the
    // stack back first.
    auto handler = [&reason](lua_State*, int, sol::type, sol::type, const char* message) {
        reason = message;
        return 0;
    };
    T* result = nullptr;
    // nil is accepted and gives null without a type check.
    if (lua_type(L, -1) != LUA_TNIL) {
        if (sol::stack::check<T*>(L, -1, handler)) {
            result = sol::stack::get<T*>(L, -1);
        } else {
            std::string text = LuaStack::typeError(-1, "userdata", LuaStack::typeName(L, -1));
            // Pops the pushed value before throwing, so the stack stays balanced on error.
            lua_pop(L, 1);
            throw LuaError(reason != nullptr ? text + ": " + reason : text);
        }
    }
    lua_pop(L, 1);
    return result;
}

void debugLine(const std::string& text) {
    std::cout << "Debug myNewIndex: " << text << std::endl;
}

// --- field values ----------------------------------------------------------------------------

bool supportedKind(Kind kind) {
    // Relies on the enum order: every kind after None up to and including String8 is converted,
    // anything after String8 is refused.
    return kind > Kind::PTK_None && kind <= Kind::PTK_String8;
}

// A simple value as Lua gets it.
sol::object luaFromAny(const Smp::AnySimple& any, lua_State* L) {
    const Smp::AnySimple::Value& v = any.value;
    switch (any.GetType()) {
        case Kind::PTK_Char8:
            // A Char8 becomes a one-character Lua string.
            return sol::make_object(L, std::string(1, v.char8Value));
        case Kind::PTK_Bool:
            return sol::make_object(L, v.boolValue);
        case Kind::PTK_Int8:
            return sol::make_object(L, static_cast<lua_Integer>(v.int8Value));
        case Kind::PTK_UInt8:
            return sol::make_object(L, static_cast<lua_Integer>(v.uint8Value));
        case Kind::PTK_Int16:
            return sol::make_object(L, static_cast<lua_Integer>(v.int16Value));
        case Kind::PTK_UInt16:
            return sol::make_object(L, static_cast<lua_Integer>(v.uint16Value));
        case Kind::PTK_Int32:
            return sol::make_object(L, static_cast<lua_Integer>(v.int32Value));
        case Kind::PTK_UInt32:
            return sol::make_object(L, static_cast<lua_Integer>(v.uint32Value));
        case Kind::PTK_Int64:
            return sol::make_object(L, static_cast<lua_Integer>(v.int64Value));
        case Kind::PTK_UInt64:
            // lua_Integer is signed, so a value above its maximum, such as 2^63, has no Lua
            // integer of the same value and is refused.
            if (v.uint64Value > static_cast<Smp::UInt64>(std::numeric_limits<lua_Integer>::max())) {
                throw std::runtime_error("integer value will be misrepresented in lua");
            }
            return sol::make_object(L, static_cast<lua_Integer>(v.uint64Value));
        case Kind::PTK_Float32:
            return sol::make_object(L, static_cast<lua_Number>(v.float32Value));
        case Kind::PTK_Float64:
            return sol::make_object(L, static_cast<lua_Number>(v.float64Value));
        case Kind::PTK_Duration:
            // Durations and date-times reach Lua as plain integer counts.
            return sol::make_object(L, static_cast<lua_Integer>(v.durationValue));
        case Kind::PTK_DateTime:
            return sol::make_object(L, static_cast<lua_Integer>(v.dateTimeValue));
        case Kind::PTK_String8:
            // A null string gives nil rather than an empty string.
            return v.string8Value != nullptr ? sol::make_object(L, v.string8Value)
                                             : sol::make_object(L, sol::lua_nil);
        default:
            return sol::make_object(L, sol::lua_nil);
    }
}

// A field without a type has kind None, which anyFromLua refuses once a value is converted.
Kind fieldKind(const Smp::IField& field) {
    const Smp::Publication::IType* type = field.GetType();
    return type != nullptr ? type->GetPrimitiveTypeKind() : Kind::PTK_None;
}

// Every element from the Lua table (or table-like userdata) of the field's size, in order.
void setArrayValue(Smp::ISimpleArrayField& field, Kind kind, const sol::object& value) {
    lua_State* L = value.lua_state();
    value.push();
    const int table = lua_gettop(L);
    const int type = lua_type(L, table);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
        LuaStack::raiseTableError(L, table, -1);
    }
    LuaStack::length(L, table);
    const lua_Integer length = LuaStack::checkInteger(L, -1, -1);
    lua_pop(L, 1);
    const Smp::UInt64 size = field.GetSize();
    if (static_cast<Smp::UInt64>(length) != size) {
        lua_pop(L, 1);
        throw std::runtime_error("Lua table size " +
                                 std::to_string(static_cast<Smp::UInt64>(length)) +
                                 " does not match field size " + std::to_string(size));
    }
    // Converted on the script's thread, then written in one access: the elements before a
    // failing one, or all of them.
    std::vector<Smp::AnySimple> elements;
    std::exception_ptr failure;
    // If Lua position 3 of 5 fails, positions 1 and 2 are still written, and only then does the
    // conversion error leave.
    try {
        for (Smp::UInt64 i = 0; i < size; ++i) {
            LuaStack::getIndex(L, table, static_cast<lua_Integer>(i + 1));
            sol::object element(L, -1);
            lua_pop(L, 1);
            elements.push_back(anyFromLua(kind, element));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    lua_pop(L, 1);
    // The access is handed the field only, no Lua state.
    corvanite::lua::accessOutside(&field, [&field, &elements] {
        for (Smp::UInt64 i = 0; i < elements.size(); ++i) {
            field.SetValue(i, elements[i]);
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// --- simulator creation ----------------------------------------------------------------------

struct SimulatorNames {
    std::string lib;
    std::string name;
    std::string description;
};

// The string at key of the table at index, or the fallback for any other value.
std::string optionalText(lua_State* L, int table, const char* key, const char* fallback) {
    LuaStack::getField(L, table, key);
    std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
    lua_pop(L, 1);
    return text;
}

SimulatorNames readNames(const sol::table& table) {
    lua_State* L = table.lua_state();
    table.push();
    const int index = lua_gettop(L);
    SimulatorNames names;
    LuaStack::getField(L, index, "lib");
    // lib is required: checkString raises when it is missing or not a string, before any library
    // is opened.
    names.lib = LuaStack::checkString(L, -1, -1);
    lua_pop(L, 1);
    names.name = optionalText(L, index, "name", "simulator");
    names.description = optionalText(L, index, "description", "");
    // Pops the table pushed above.
    lua_pop(L, 1);
    return names;
}

// A new simulator from the kernel library, kept with the library by the state; null when the
// library has no kernel entry (the library is closed again).
Smp::ISimulator* makeSimulator(lua_State* L, const SimulatorNames& names) {
    auto library = std::make_unique<corvanite::sys::DLib>(names.lib.c_str());
    void* entry = library->handler->getEntry("CreateSimulator");
    if (entry == nullptr) {
        return nullptr;
    }
    // The entry is called as KernelEntry with the name, the description and a null parent.
    Smp::ISimulator* simulator = reinterpret_cast<KernelEntry>(entry)(
        names.name.c_str(), names.description.c_str(), nullptr);
    if (simulator == nullptr) {
        throw std::runtime_error("the kernel library " + names.lib + " made no simulator");
    }
    // Ownership of the simulator and the library passes to the Lua state here; a throw before this
    // point leaves the library with the unique_ptr, which closes it.
    corvanite::lua::SimulatorOwner::adopt(L, simulator, std::move(library));
    return simulator;
}

void addBuilder(Smp::ISimulator* simulator, const sol::table& table) {
    // The builder stays in the unique_ptr until AddService returns, so a throwing AddService frees
    // it; setConfiguration, which can raise, runs only after the simulator accepted the builder.
    auto builder =
        std::make_unique<corvanite::lua::LuaBuilder>(_builderName, _builderDescription, simulator);
    simulator->AddService(builder.get());
    corvanite::lua::LuaBuilder* added = builder.release();
    added->setConfiguration(table);
}

}  // namespace

extern "C" {

int luaopen_libcorva_lua(lua_State* L) {
    // static_trampoline runs openModule and turns C++ exceptions leaving it into Lua errors.
    return sol::detail::static_trampoline<&openModule>(L);
}

int luaopen_corvanite_lua(lua_State* L) {
    return luaopen_libcorva_lua(L);
}

}  // extern "C"

sol::object solCastObject(Smp::IObject* object, sol::this_state state) {
    sol::object result = sol::make_object(state.lua_state(), sol::lua_nil);
    if (object != nullptr) {
        // _casts decides the usertype: IOutputField is tried before IField so an output field gets
        // the more specific one, and IObject last matches any object.
        for (Cast cast : _casts) {
            if (cast(object, state, result)) {
                break;
            }
        }
    }
    return result;
}

sol::object objectIndex(Smp::IObject* object, sol::object key, sol::this_state state) {
    if (object == nullptr) {
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
    // A null child from GetChild becomes nil through solCastObject.
    return solCastObject(object->GetChild(childName(key).c_str()), state);
}

void simulatorNewIndex(Smp::ISimulator& simulator, sol::object key, sol::object value,
                       sol::this_state) {
    // Every assignment prints the simulator's name, whatever the key.
    debugLine(simulator.GetName());
    // Only the string key testTK goes further; no key is stored anywhere.
    if (key.get_type() != sol::type::string || key.as<std::string>() != "testTK") {
        return;
    }
    debugLine("Test assign object");
    // A value of another type raises the binding's type error; nil gives null and prints nothing
    // more.
    Smp::Services::ITimeKeeper* timeKeeper = checkObject<Smp::Services::ITimeKeeper>(value);
    if (timeKeeper != nullptr) {
        debugLine(timeKeeper->GetName());
        debugLine(std::to_string(timeKeeper->GetSimulationTime()));
    }
}

bool componentCreateChild(Smp::IComponent* component, Smp::String8 type, Smp::String8 container,
                          Smp::String8 name, Smp::String8 description) {
    // A component that is no composite has no containers and makes no child.
    auto* composite = dynamic_cast<Smp::IComposite*>(component);
    if (composite == nullptr) {
        return false;
    }
    // False also when simulatorOf finds no simulator or componentCreateComponent makes nothing, as
    // for an unknown container or type.
    Smp::ISimulator* simulator = corvanite::lua::simulatorOf(component);
    return simulator != nullptr &&
           corvanite::lua::LuaBuilder::componentCreateComponent(
               simulator, composite, type, container, name, description) != nullptr;
}

sol::object fieldGetValue(Smp::IField* field, sol::this_state state) {
    auto* simple = dynamic_cast<Smp::ISimpleField*>(field);
    // dynamic_cast of a null field is null too, so a null field also gives nil.
    if (simple == nullptr) {
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
    if (!supportedKind(simple->GetPrimitiveTypeKind())) {
        throw std::runtime_error(std::string("Can't get value, primitive type of") +
                                 simple->GetName() + " not supported");
    }
    Smp::AnySimple value;
    // Only the read runs inside accessOutside; the conversion to Lua follows on this thread.
    corvanite::lua::accessOutside(field, [simple, &value] { value = simple->GetValue(); });
    return luaFromAny(value, state);
}

void fieldSetValue(Smp::IField* field, sol::object value) {
    if (field == nullptr) {
        return;
    }
    const Kind kind = fieldKind(*field);
    // Converted before the access, so a failing conversion leaves the field unchanged; a field
    // that is neither simple nor simple-array is left untouched.
    if (auto* simple = dynamic_cast<Smp::ISimpleField*>(field)) {
        const Smp::AnySimple converted = anyFromLua(kind, value);
        corvanite::lua::accessOutside(field, [simple, &converted] { simple->SetValue(converted); });
    } else if (auto* array = dynamic_cast<Smp::ISimpleArrayField*>(field)) {
        setArrayValue(*array, kind, value);
    }
}

Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value) {
    if (!supportedKind(kind)) {
        throw std::runtime_error(std::string("Can't set value, primitive of type") +
                                 Smp::toString(kind) + " not supported");
    }
    // Unlike the builder's initial values, an SMP object is no UInt64 here: only numbers are,
    // so a userdata gets the number conversion's type error.
    const bool objectAsUInt64 = kind == Kind::PTK_UInt64 && value.get_type() == sol::type::userdata;
    // Kinds not refused above use the builder's conversion, so truncation, saturation and the
    // Char8 and String8 rules match those of initial values.
    return corvanite::lua::anyFromLua(objectAsUInt64 ? Kind::PTK_Int64 : kind, value);
}

sol::object CreateSimulator(sol::lua_table table, sol::this_state state) {
    // Read outside the try, so a missing or non-string lib raises instead of giving nil.
    const SimulatorNames names = readNames(table);
    try {
        Smp::ISimulator* simulator = makeSimulator(state, names);
        if (simulator == nullptr) {
            return sol::make_object(state.lua_state(), sol::lua_nil);
        }
        addBuilder(simulator, table);
        return sol::make_object(state.lua_state(), simulator);
    } catch (const LuaError&) {
        throw;
    } catch (const std::runtime_error& e) {
        // Exceptions other than runtime_error, such as bad_alloc, are not caught here and
        // propagate.
        std::cerr << "Can't create simulator: " << e.what() << std::endl;
        return sol::make_object(state.lua_state(), sol::lua_nil);
    }
}
