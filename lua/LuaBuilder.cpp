/*
 * Builds and configures an SMP simulation from a Lua table across the simulator's phases.
 * setConfiguration stores a main-thread reference to the table, loads its libraries and creates
 * its components and their nested children through the factories; configure then writes initial
 * field values, and connect wires fields or component links and schedules entry points. Each later
 * phase reads the table through that reference and throws once the Lua state has closed, which a
 * registry userdata reports by clearing a flag it shares with the builder. StackRestore guards the
 * stack positions, so a raised error leaves the Lua stack as the phase found it.
 */
#include "LuaBuilder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "LuaStack.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IOutputField.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILinkRegistry.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/Exception.h"
#include "tarnkit/smpext/ISchedulerOnEvent.h"

namespace corvanite {
namespace lua {

namespace {

using Smp::PrimitiveTypeKind;
using Smp::Services::ILogger;
using tarnkit::smpext::ISchedulerOnEvent;

// Duration keys of a schedule entry in the order they are tried, with their scale to ns.
struct DurationKey {
    // A key of the entry and the factor that turns its number into nanoseconds: offset_ms = 2.5
    // gives 2.5 * 1e6 = 2500000 ns.
    const char* key;
    double nanoseconds;
};
// Order matters: the first key giving a non-zero count wins, so cycleTime_s = 0 falls through to
// cycleTime_ms, while cycleTime_s = 1 hides any cycleTime_ms.
const std::array<DurationKey, 4> _cycleTimeKeys = {
    {{"cycleTime_s", 1e9}, {"cycleTime_ms", 1e6}, {"cycleTime_us", 1e3}, {"cycleTime_ns", 1.0}}};
const std::array<DurationKey, 4> _offsetKeys = {
    {{"offset_s", 1e9}, {"offset_ms", 1e6}, {"offset_us", 1e3}, {"offset_ns", 1.0}}};

// The start and stop event keys of a schedule entry and the scheduler operation of each.
struct EventKey {
    const char* key;
    // Scheduler member that ties a scheduled event to a trigger event; scheduleEntry calls it
    // through this pointer to member.
    void (ISchedulerOnEvent::*bind)(Smp::Services::EventId, Smp::Services::EventId);
};
const std::array<EventKey, 2> _eventKeys = {{{"startOnEvent", &ISchedulerOnEvent::SetStartOnEvent},
                                             {"stopOnEvent", &ISchedulerOnEvent::SetStopOnEvent}}};

const char* const _noFactory = "No factory found to build instances of component type ";
const char* const _notModelOrService =
    "Component is neither a service or a model. Can't add it to the simulator";

// Restores the Lua stack's top on scope exit, so that an exception leaves the stack as this
// frame found it; reserves room for `slots` values first.
class StackRestore {
  public:
    // Remembers the top at construction; destruction, on return or during unwinding, sets the
    // stack back to it and drops whatever was pushed in between.
    explicit StackRestore(lua_State* L, int slots = 0) : L(L), top(lua_gettop(L)) {
        if (slots > 0) {
            LuaStack::reserve(L, slots);
        }
    }
    ~StackRestore() { lua_settop(L, top); }
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;

  private:
    lua_State* L;
    int top;
};

// Pushes the referenced value (nil for an empty reference) without sol2's raising stack check.
void pushReference(lua_State* L, const sol::reference& reference) {
    // Room is reserved first, since lua_rawgeti does not grow the stack itself.
    LuaStack::reserve(L, 1);
    // A reference without a state stands for nil.
    if (reference.lua_state() == nullptr) {
        lua_pushnil(L);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference.registry_index());
    }
}

// Calls visit(key position, value position) for each pair of the table at `index`, in the order
// of `next`. A userdata passes the table checks but has no pairs to walk.
template <typename Visit>
void forEachPair(lua_State* L, int index, Visit&& visit) {
    // Made absolute first, because the pushes below would shift a relative index.
    index = lua_absindex(L, index);
    if (lua_type(L, index) != LUA_TTABLE) {
        return;
    }
    // Restores the stack even when visit raises, leaving neither key nor value behind.
    StackRestore restore(L, 1);
    lua_pushnil(L);
    while (LuaStack::next(L, index)) {
        int value = lua_gettop(L);
        visit(value - 1, value);
        // Drops the value and anything visit pushed, keeping the key on top for the next call of
        // next; visit must leave the key's slot in place.
        lua_settop(L, value - 1);
    }
}

// A reference to the checked table (or userdata) at `index`; the room reserved first keeps
// sol2's own stack check from raising.
sol::table tableAt(lua_State* L, int index) {
    LuaStack::reserve(L, 2);
    return sol::table(L, index);
}

// The value under `key` of the table (or userdata) at `index` when it is a Lua string, else "".
std::string optionalString(lua_State* L, int index, const char* key) {
    StackRestore restore(L);
    LuaStack::getField(L, index, key);
    // A number under the key is not turned into a string; it gives "" like nil.
    return lua_type(L, -1) == LUA_TSTRING ? LuaStack::checkString(L, -1) : std::string();
}

// The value under `key` when it is a Lua string, refused when it holds a NUL byte; else "".
std::string optionalName(lua_State* L, int index, const char* key) {
    StackRestore restore(L);
    LuaStack::getField(L, index, key);
    return lua_type(L, -1) == LUA_TSTRING ? LuaStack::checkName(L, -1) : std::string();
}

// The entry's `type`, which must be a Lua string.
std::string entryType(lua_State* L, int entry) {
    StackRestore restore(L);
    LuaStack::getField(L, entry, "type");
    // A missing or non-string type raises here, so every component entry needs one.
    return LuaStack::checkName(L, -1);
}

// The object that `look` finds for the key of an entry: by the whole key, else by the part
// before the first "=", which is the name that a Lua model takes from its component name.
template <typename Look>
Smp::IObject* findNamed(const std::string& key, Look&& look) {
    // Example: the key "ctrl=X" is looked up as "ctrl=X" first and, when that finds nothing, as
    // "ctrl"; a key without "=" gets a single try.
    Smp::IObject* object = look(key.c_str());
    const std::size_t separator = key.find('=');
    if (object == nullptr && separator != std::string::npos) {
        object = look(key.substr(0, separator).c_str());
    }
    return object;
}

void log(ILogger* logger, const Smp::IObject* sender, const std::string& message,
         Smp::Services::LogMessageKind kind) {
    // With no logger the message is dropped without error.
    if (logger != nullptr) {
        logger->Log(sender, message.c_str(), kind);
    }
}

// The first component that a factory of that exact type name makes; factories giving null are
// passed over.
Smp::IComponent* createByFactory(Smp::ISimulator* simulator, Smp::String8 type, Smp::String8 name,
                                 Smp::String8 description, Smp::IComposite* parent) {
    const Smp::FactoryCollection* factories = simulator->GetFactories();
    // No factory list or a null type name gives null, and the caller then reports the missing
    // factory.
    if (factories == nullptr || type == nullptr) {
        return nullptr;
    }
    for (Smp::IFactory* factory : *factories) {
        Smp::String8 typeName = factory != nullptr ? factory->GetTypeName() : nullptr;
        if (typeName == nullptr || std::strcmp(typeName, type) != 0) {
            continue;
        }
        // Several factories may share a type name; a later one is tried when an earlier one
        // returns null.
        if (Smp::IComponent* component = factory->CreateInstance(name, description, parent)) {
            return component;
        }
    }
    return nullptr;
}

// A state's closing, as a builder holding a reference into it sees it: a userdata kept in the
// registry under the builder's address, whose finaliser clears the builder's shared flag.
const char* const _watchMetatable = "corvanite.LuaBuilder.stateWatch";

// Lua frees the userdata's memory itself, so the shared_ptr copy placed there is destroyed by
// hand; clearing the bool first is what tells the builder, holding the other copy, that the state
// is going.
int finaliseWatch(lua_State* L) {
    auto* flag = static_cast<std::shared_ptr<bool>*>(lua_touserdata(L, 1));
    **flag = false;
    flag->~shared_ptr();
    return 0;
}

// Body of the protected set-up: registry[builder] = a new watch holding a copy of the flag.
int protectedWatch(lua_State* L) {
    void* builder = lua_touserdata(L, 1);
    const auto* flag = static_cast<const std::shared_ptr<bool>*>(lua_touserdata(L, 2));
    // luaL_newmetatable pushes the named metatable whether it made or found it; only a new one
    // gets __gc, so the finaliser is set once per state.
    if (luaL_newmetatable(L, _watchMetatable)) {
        lua_pushcfunction(L, finaliseWatch);
        lua_setfield(L, -2, "__gc");
    }
    void* memory = lua_newuserdatauv(L, sizeof(std::shared_ptr<bool>), 0);
    new (memory) std::shared_ptr<bool>(*flag);
    // Swaps the two so the userdata sits below the metatable; setmetatable pops the metatable, and
    // rawsetp pops the userdata into the registry slot keyed by the builder's address.
    lua_rotate(L, -2, 1);
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, builder);
    return 0;
}

// Body of the protected removal of the builder's watch.
int protectedUnwatch(lua_State* L) {
    lua_pushnil(L);
    // Clearing the builder's registry slot lets the watch be collected; its finaliser then clears
    // a flag that only the watch still holds.
    lua_rawsetp(L, LUA_REGISTRYINDEX, lua_touserdata(L, 1));
    return 0;
}

// Runs the body with two light userdata arguments in a protected call; false when it failed.
bool runProtected(lua_State* L, lua_CFunction body, void* first, const void* second) {
    // Room for the function and its two arguments; a null state, as from an empty table reference,
    // gives false.
    if (L == nullptr || !lua_checkstack(L, 3)) {
        return false;
    }
    lua_pushcfunction(L, body);
    lua_pushlightuserdata(L, first);
    lua_pushlightuserdata(L, const_cast<void*>(second));
    // The error message is the one value left on failure; it is dropped, and the caller sees only
    // false.
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Truncation toward zero into the range of T, saturating outside it; NaN gives 0.
template <typename T>
T truncateTo(double value) {
    // For T = Int32 the bound is 2^31: 3e9 gives 2147483647, -3e9 gives -2147483648 and -2.7 gives
    // -2; the bound is exact in double, so the cast below stays in range.
    const double bound = -static_cast<double>(std::numeric_limits<T>::min());
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= bound) {
        return std::numeric_limits<T>::max();
    }
    if (value < -bound) {
        return std::numeric_limits<T>::min();
    }
    return static_cast<T>(value);
}

// From 2^63 on exactly (saturating at 2^64), below it through the signed 64-bit integer, so
// that -1 gives 2^64-1.
Smp::UInt64 toUInt64(double value) {
    // Example: 1e19 lies between 2^63 and 2^64 and is cast directly; -1.5 truncates to Int64 -1
    // and wraps to 18446744073709551615; NaN gives 0 through truncateTo.
    const double twoTo63 = 9223372036854775808.0;
    if (value >= 2.0 * twoTo63) {
        return std::numeric_limits<Smp::UInt64>::max();
    }
    if (value >= twoTo63) {
        return static_cast<Smp::UInt64>(value);
    }
    return static_cast<Smp::UInt64>(truncateTo<Smp::Int64>(value));
}

bool carriesValue(PrimitiveTypeKind kind) {
    return kind > PrimitiveTypeKind::PTK_None && kind <= PrimitiveTypeKind::PTK_String8;
}

// The binding's type error for a value of the wrong Lua type for the kind.
[[noreturn]] void raiseConversionError(PrimitiveTypeKind kind, const std::string& received) {
    // Char8 and String8 expect a string, Bool a boolean, and every other kind a number.
    switch (kind) {
        case PrimitiveTypeKind::PTK_Char8:
        case PrimitiveTypeKind::PTK_String8:
            LuaStack::raise(LuaStack::typeError(-1, "string", received));
        case PrimitiveTypeKind::PTK_Bool:
            LuaStack::raise(LuaStack::typeError(-1, "boolean", received));
        default:
            LuaStack::raise(LuaStack::typeError(-1, "number", received, "not a numeric type", ""));
    }
}

// The Lua type each kind must arrive as, matching raiseConversionError; number covers every
// integer, float, duration and date-time kind.
int luaTypeOf(PrimitiveTypeKind kind) {
    switch (kind) {
        case PrimitiveTypeKind::PTK_Char8:
        case PrimitiveTypeKind::PTK_String8:
            return LUA_TSTRING;
        case PrimitiveTypeKind::PTK_Bool:
            return LUA_TBOOLEAN;
        default:
            return LUA_TNUMBER;
    }
}

// Body of the protected look-up of an SMP object: the IObject interface of the usertype value at
// 1 as a light userdata, or nil when the value is no SMP object.
int protectedObject(lua_State* L) {
    Smp::IObject* object = nullptr;
    // lua_getmetatable first passes over values without a metatable, and no_panic keeps sol2's
    // check quiet; the protected call around this body catches anything still raised.
    if (lua_getmetatable(L, 1) != 0 && sol::stack::check<Smp::IObject*>(L, 1, sol::no_panic)) {
        object = sol::stack::get<Smp::IObject*>(L, 1);
    }
    lua_settop(L, 1);
    if (object == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushlightuserdata(L, object);
    }
    return 1;
}

// The SMP object of the userdata at `index`, or null.
Smp::IObject* objectAt(lua_State* L, int index) {
    index = lua_absindex(L, index);
    StackRestore restore(L, 2);
    lua_pushcfunction(L, protectedObject);
    lua_pushvalue(L, index);
    // A failed call gives null, as does the nil result, since lua_touserdata of nil is null;
    // StackRestore drops the result or error either way.
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        return nullptr;
    }
    return static_cast<Smp::IObject*>(lua_touserdata(L, -1));
}

// The small integer kinds go through Int32 and wrap in the narrowing cast: 300 as UInt8 gives 44,
// -1 as UInt16 gives 65535; UInt32 goes through Int64, so -1 gives 4294967295.
void setNumber(Smp::AnySimple& result, PrimitiveTypeKind kind, double value) {
    switch (kind) {
        case PrimitiveTypeKind::PTK_Int8:
            result.SetValue(kind, static_cast<Smp::Int8>(truncateTo<Smp::Int32>(value)));
            break;
        case PrimitiveTypeKind::PTK_UInt8:
            result.SetValue(kind, static_cast<Smp::UInt8>(truncateTo<Smp::Int32>(value)));
            break;
        case PrimitiveTypeKind::PTK_Int16:
            result.SetValue(kind, static_cast<Smp::Int16>(truncateTo<Smp::Int32>(value)));
            break;
        case PrimitiveTypeKind::PTK_UInt16:
            result.SetValue(kind, static_cast<Smp::UInt16>(truncateTo<Smp::Int32>(value)));
            break;
        case PrimitiveTypeKind::PTK_Int32:
            result.SetValue(kind, truncateTo<Smp::Int32>(value));
            break;
        case PrimitiveTypeKind::PTK_UInt32:
            result.SetValue(kind, static_cast<Smp::UInt32>(truncateTo<Smp::Int64>(value)));
            break;
        case PrimitiveTypeKind::PTK_UInt64:
            result.SetValue(kind, toUInt64(value));
            break;
        case PrimitiveTypeKind::PTK_Float32:
            result.SetValue(kind, static_cast<Smp::Float32>(value));
            break;
        case PrimitiveTypeKind::PTK_Float64:
            result.SetValue(kind, value);
            break;
        default:  // Int64, Duration, DateTime
            result.SetValue(kind, truncateTo<Smp::Int64>(value));
            break;
    }
}

// The simple value of the kind from the Lua value at `index`; kind None and kinds above String8
// give the empty value of the kind.
Smp::AnySimple valueAt(lua_State* L, int index, PrimitiveTypeKind kind) {
    // The result starts as the empty value of the kind, which is what comes back for kinds
    // carrying none.
    Smp::AnySimple result(kind);
    if (!carriesValue(kind)) {
        return result;
    }
    // A UInt64 may be given as an SMP object and is stored as the object's address; a userdata
    // that is no SMP object falls through to the type check and its error.
    if (kind == PrimitiveTypeKind::PTK_UInt64 && lua_type(L, index) == LUA_TUSERDATA) {
        if (Smp::IObject* object = objectAt(L, index)) {
            result.SetValue(kind,
                            static_cast<Smp::UInt64>(reinterpret_cast<std::uintptr_t>(object)));
            return result;
        }
    }
    // No coercion between Lua types: the string "5" for an Int32 raises the number error, and 5
    // for a String8 raises the string error.
    if (lua_type(L, index) != luaTypeOf(kind)) {
        raiseConversionError(kind, LuaStack::typeName(L, index));
    }
    switch (kind) {
        case PrimitiveTypeKind::PTK_Char8:
            result.SetValue(kind, lua_tostring(L, index)[0]);  // "" gives the byte 0
            break;
        case PrimitiveTypeKind::PTK_Bool:
            result.SetValue(kind, static_cast<Smp::Bool>(lua_toboolean(L, index)));
            break;
        case PrimitiveTypeKind::PTK_String8:
            result.SetValue(kind, lua_tostring(L, index));
            break;
        default:
            // Integers arrive as doubles through lua_tonumber, so one beyond 2^53 loses low bits
            // before truncation.
            setNumber(result, kind, lua_tonumber(L, index));
            break;
    }
    return result;
}

// Writes every element of the array field from the table (or userdata) at `index`, after
// checking its length against the field's size.
void setArray(lua_State* L, Smp::ISimpleArrayField* field, int index, PrimitiveTypeKind kind) {
    LuaStack::checkTable(L, index, index);
    StackRestore restore(L);
    LuaStack::length(L, index);
    lua_Integer length = LuaStack::checkInteger(L, -1);
    lua_pop(L, 1);
    // A negative length or any mismatch throws ExInvalidType for the field before an element is
    // written.
    if (length < 0 || static_cast<Smp::UInt64>(length) != field->GetSize()) {
        throw tarnkit::ExInvalidType(field, "Lua table size does not match array size");
    }
    for (Smp::UInt64 i = 0; i < field->GetSize(); ++i) {
        LuaStack::getIndex(L, index, static_cast<lua_Integer>(i + 1));
        Smp::AnySimple element = valueAt(L, -1, kind);
        lua_pop(L, 1);
        // Each element is written right after its conversion, so a failing element leaves the
        // earlier ones written.
        field->SetValue(i, element);
    }
}

// The initial value of one field from the Lua value at `index`.
void setField(lua_State* L, Smp::IField* field, int index) {
    const Smp::Publication::IType* type = field->GetType();
    PrimitiveTypeKind kind =
        type != nullptr ? type->GetPrimitiveTypeKind() : PrimitiveTypeKind::PTK_None;
    // A field without a type or of kind None throws before its value is looked at.
    if (kind == PrimitiveTypeKind::PTK_None) {
        throw tarnkit::ExInvalidType(field, "No primitive type Found");
    }
    // Both casts are tried; a field implementing neither gets no value and no error.
    if (auto* simple = dynamic_cast<Smp::ISimpleField*>(field)) {
        simple->SetValue(valueAt(L, index, kind));
    }
    if (auto* array = dynamic_cast<Smp::ISimpleArrayField*>(field)) {
        setArray(L, array, index, kind);
    }
}

// The first non-zero count of nanoseconds among the keys, scaled in double precision and then
// truncated; 0 when none gives one.
Smp::Duration durationOf(lua_State* L, int entry, const std::array<DurationKey, 4>& keys) {
    for (const DurationKey& key : keys) {
        StackRestore restore(L);
        LuaStack::getField(L, entry, key.key);
        if (lua_type(L, -1) != LUA_TNUMBER) {
            continue;
        }
        // Example: offset_us = 1.5 gives 1500 ns; 0.0004 under offset_us truncates to 0 and falls
        // through to offset_ns.
        Smp::Duration count = truncateTo<Smp::Int64>(lua_tonumber(L, -1) * key.nanoseconds);
        if (count != 0) {
            return count;
        }
    }
    return 0;
}

// `repetitions` when it is a Lua integer, else -1 (without end).
Smp::Int64 repetitionsOf(lua_State* L, int entry) {
    StackRestore restore(L);
    LuaStack::getField(L, entry, "repetitions");
    // A float such as 3.0 is no Lua integer and also gives -1.
    return lua_isinteger(L, -1) ? lua_tointeger(L, -1) : -1;
}

}  // namespace

Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value) {
    lua_State* L = value.lua_state();
    // An empty reference stands for nil: kinds without a value give their empty value, the others
    // raise the type error for nil.
    if (L == nullptr) {
        if (!carriesValue(kind)) {
            return Smp::AnySimple(kind);
        }
        raiseConversionError(kind, "nil");
    }
    StackRestore restore(L);
    // Pushed on the reference's own state; StackRestore pops it after the conversion, also on
    // error.
    pushReference(L, value);
    return valueAt(L, -1, kind);
}

LuaBuilder::LuaBuilder(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : tarnkit::Service(name, description, parent),
      simulator(dynamic_cast<Smp::ISimulator*>(parent)) {}

LuaBuilder::~LuaBuilder() {
    // While the state is open the builder removes its watch, so the registry no longer points at
    // it; once the state has closed the reference is abandoned, since releasing it would touch the
    // freed state.
    if (tableStateOpen && *tableStateOpen) {
        runProtected(configurationTable.lua_state(), protectedUnwatch, this, nullptr);
    } else {
        configurationTable.abandon();
    }
}

Smp::ISimulator* LuaBuilder::requireSimulator() const {
    if (simulator == nullptr) {
        throw std::runtime_error("The simulation builder has no simulator as parent");
    }
    return simulator;
}

lua_State* LuaBuilder::tableState() const {
    lua_State* L = configurationTable.lua_state();
    if (L == nullptr) {
        throw std::runtime_error("The simulation builder has no simulation table");
    }
    // The flag is null before setConfiguration and false after the watch's finaliser ran.
    if (!tableStateOpen || !*tableStateOpen) {
        throw std::runtime_error("The Lua state of the simulation table is closed");
    }
    return L;
}

Smp::Services::ILogger* LuaBuilder::phaseLogger() const {
    return getLogger() != nullptr ? getLogger() : simulator->GetLogger();
}

void LuaBuilder::setConfiguration(const sol::table& table) {
    // Kept in the main thread: a coroutine that passed the table may be gone by the next phase.
    lua_State* owner = table.lua_state();
    // main_thread gives the main thread of a coroutine's state, and the table reference is re-made
    // there.
    configurationTable =
        owner != nullptr ? sol::table(sol::main_thread(owner, owner), table) : sol::table();
    // A fresh flag for each call; the watch holds a copy, so the flag stays readable after the
    // state closes.
    tableStateOpen = std::make_shared<bool>(owner != nullptr);
    if (owner != nullptr &&
        !runProtected(configurationTable.lua_state(), protectedWatch, this, &tableStateOpen)) {
        LuaStack::raise("not enough memory");
    }
    Smp::ISimulator* target = requireSimulator();
    lua_State* L = tableState();
    StackRestore restore(L, 2);
    pushReference(L, configurationTable);
    int root = lua_gettop(L);

    LuaStack::getField(L, root, "libraries");
    LuaStack::checkTable(L, -1);
    // Only the values of libraries are used, as library paths in the order next gives; its keys
    // are ignored.
    forEachPair(L, -1, [&](int, int path) {
        target->LoadLibrary(LuaStack::checkName(L, path).c_str(), Smp::LLF_Default);
    });

    LuaStack::getField(L, root, "components");
    LuaStack::checkTable(L, -1);
    // Each key of components names a component created in the simulator itself from the entry's
    // type and optional description; a composite then takes its children from the same entry.
    forEachPair(L, -1, [&](int key, int entry) {
        std::string name = LuaStack::checkName(L, key);
        LuaStack::checkTable(L, entry, entry);
        std::string type = entryType(L, entry);
        std::string description = optionalString(L, entry, "description");
        Smp::IComponent* component =
            simulatorCreateComponent(target, type.c_str(), name.c_str(), description.c_str());
        if (auto* composite = dynamic_cast<Smp::IComposite*>(component)) {
            addChildren(L, composite, entry);
        }
    });
}

void LuaBuilder::addSubComponents(Smp::IComposite* composite, const sol::table& entry) {
    lua_State* L = entry.lua_state();
    // Builds children from an entry held as a reference; a missing state or composite does
    // nothing.
    if (L == nullptr || composite == nullptr) {
        return;
    }
    StackRestore restore(L);
    pushReference(L, entry);
    addChildren(L, composite, lua_gettop(L));
}

void LuaBuilder::addChildren(lua_State* L, Smp::IComposite* composite, int entry) {
    Smp::ISimulator* target = requireSimulator();
    forEachPair(L, entry, [&](int key, int value) {
        std::string containerName = LuaStack::checkName(L, key);
        // Keys type and description, and keys that name no container of this composite, such as
        // field names for configure, are skipped here.
        if (containerName == "type" || containerName == "description" ||
            composite->GetContainer(containerName.c_str()) == nullptr) {
            return;
        }
        LuaStack::checkTable(L, value);
        // Each pair of a container's table is one child: key its name, value its entry with type,
        // description and its own containers, walked recursively.
        forEachPair(L, value, [&](int childKey, int childEntry) {
            std::string name = LuaStack::checkName(L, childKey);
            LuaStack::checkTable(L, childEntry, childEntry);
            std::string type = entryType(L, childEntry);
            std::string description = optionalString(L, childEntry, "description");
            Smp::IComponent* child =
                componentCreateComponent(target, composite, type.c_str(), containerName.c_str(),
                                         name.c_str(), description.c_str());
            if (auto* childComposite = dynamic_cast<Smp::IComposite*>(child)) {
                addChildren(L, childComposite, childEntry);
            }
        });
    });
}

Smp::IComponent* LuaBuilder::simulatorCreateComponent(Smp::ISimulator* simulator, Smp::String8 type,
                                                      Smp::String8 name, Smp::String8 description) {
    if (simulator == nullptr) {
        return nullptr;
    }
    Smp::IComponent* component = createByFactory(simulator, type, name, description, simulator);
    if (component == nullptr) {
        log(simulator->GetLogger(), simulator, std::string(_noFactory) + (type ? type : ""),
            ILogger::LMK_Error);
        return nullptr;
    }
    // Checked as service before model, so a component implementing both is added as a service
    // only.
    if (auto* service = dynamic_cast<Smp::IService*>(component)) {
        simulator->AddService(service);
        return component;
    }
    if (auto* model = dynamic_cast<Smp::IModel*>(component)) {
        simulator->AddModel(model);
        return component;
    }
    log(simulator->GetLogger(), component, _notModelOrService, ILogger::LMK_Error);
    // A component that is neither is logged and deleted here; the caller gets null.
    delete component;
    return nullptr;
}

Smp::IComponent* LuaBuilder::componentCreateComponent(Smp::ISimulator* simulator,
                                                      Smp::IComposite* parent, Smp::String8 type,
                                                      Smp::String8 container, Smp::String8 name,
                                                      Smp::String8 description) {
    // Unlike simulatorCreateComponent, nothing is logged for these failures or for a missing
    // factory; null is all the caller sees.
    if (simulator == nullptr || parent == nullptr || container == nullptr) {
        return nullptr;
    }
    Smp::IContainer* target = parent->GetContainer(container);
    if (target == nullptr) {
        return nullptr;
    }
    Smp::IComponent* component = createByFactory(simulator, type, name, description, parent);
    if (component != nullptr) {
        target->AddComponent(component);
    }
    return component;
}

void LuaBuilder::publish(Smp::IPublication*) {}

void LuaBuilder::configure() {
    Smp::ISimulator* target = requireSimulator();
    lua_State* L = tableState();
    StackRestore restore(L, 1);
    pushReference(L, configurationTable);
    LuaStack::getField(L, -1, "components");
    LuaStack::checkTable(L, -1);
    forEachPair(L, -1, [&](int key, int entry) {
        std::string name = LuaStack::checkName(L, key);
        LuaStack::checkTable(L, entry, entry);
        // Called only for its check: an entry without a string type raises here too.
        entryType(L, entry);
        // The lookup below tries a model in this container first, then a service of the same name.
        Smp::IContainer* models = target->GetContainer(Smp::ISimulator::SMP_SimulatorModels);
        if (models == nullptr) {
            throw std::runtime_error("The simulator has no container Models");
        }
        Smp::IObject* object = findNamed(name, [&](Smp::String8 candidate) {
            Smp::IObject* found = models->GetChild(candidate);
            return found != nullptr ? found : target->GetService(candidate);
        });
        // A name matching nothing is warned about by initComponents, and the rest of its entry is
        // left unread.
        initComponents(object, name, tableAt(L, entry));
    });
}

void LuaBuilder::initComponents(Smp::IObject* object, const std::string& entryName,
                                sol::table entry) {
    lua_State* L = entry.lua_state();
    if (L == nullptr) {
        return;
    }
    if (object == nullptr) {
        log(simulator->GetLogger(), this,
            "No component found for the initial values of " + entryName, ILogger::LMK_Warning);
    }
    StackRestore restore(L);
    pushReference(L, entry);
    forEachPair(L, -1, [&](int key, int value) {
        std::string name = LuaStack::checkName(L, key);
        if (name == "type" || name == "description" || object == nullptr) {
            return;
        }
        // A key can name both a field and a container; the field is set first, then the
        // container's children are initialised.
        auto* component = dynamic_cast<Smp::IComponent*>(object);
        if (Smp::IField* field = component ? component->GetField(name.c_str()) : nullptr) {
            setField(L, field, value);
        }
        auto* composite = dynamic_cast<Smp::IComposite*>(object);
        Smp::IContainer* container = composite ? composite->GetContainer(name.c_str()) : nullptr;
        if (container == nullptr) {
            return;
        }
        LuaStack::checkTable(L, value);
        // Children are found in the container by the same whole-key-then-prefix rule as top-level
        // components.
        forEachPair(L, value, [&](int childKey, int childEntry) {
            LuaStack::checkTable(L, childEntry, childEntry);
            std::string childName = LuaStack::checkName(L, childKey);
            initComponents(
                findNamed(childName,
                          [&](Smp::String8 candidate) { return container->GetChild(candidate); }),
                childName, tableAt(L, childEntry));
        });
    });
}

void LuaBuilder::connect() {
    Smp::ISimulator* target = requireSimulator();
    lua_State* L = tableState();
    StackRestore restore(L, 2);
    pushReference(L, configurationTable);
    int root = lua_gettop(L);

    LuaStack::getField(L, root, "connections");
    LuaStack::checkTable(L, -1);
    forEachPair(L, -1, [&](int key, int value) {
        int type = lua_type(L, value);
        std::string keyPath = LuaStack::checkName(L, key);
        // Example: connections = { ["/A/in"] = "/B/out" } connects output /B/out to /A/in, while {
        // ["/B/out"] = { "/A/in", "/C/in" } } connects /B/out to both listed inputs.
        if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
            forEachPair(L, value, [&](int, int item) {
                connect(LuaStack::checkName(L, item).c_str(), keyPath.c_str(), true);
            });
        } else {
            connect(LuaStack::checkName(L, value).c_str(), keyPath.c_str(), false);
        }
    });

    LuaStack::getField(L, root, "schedule");
    LuaStack::checkTable(L, -1);
    Smp::Services::IScheduler* scheduler = target->GetScheduler();
    Smp::Services::IResolver* resolver = target->GetResolver();
    Smp::Services::IEventManager* eventManager = target->GetEventManager();
    // A failure takes back what this run scheduled, so that a retry schedules each entry once.
    std::vector<Smp::Services::EventId> scheduled;
    try {
        forEachPair(L, -1, [&](int key, int entry) {
            scheduleEntry(L, key, entry, scheduler, resolver, eventManager, scheduled);
        });
    } catch (...) {
        for (Smp::Services::EventId event : scheduled) {
            scheduler->RemoveEvent(event);
        }
        throw;
    }
}

void LuaBuilder::connect(Smp::String8 a, Smp::String8 b, bool reversed) {
    Smp::ISimulator* target = requireSimulator();
    Smp::Services::IResolver* resolver = target->GetResolver();
    ILogger* logger = target->GetLogger();
    // A null path resolves to null without asking the resolver.
    auto resolve = [resolver](Smp::String8 path) {
        return path != nullptr ? resolver->ResolveAbsolute(path) : nullptr;
    };
    const std::string first = a != nullptr ? a : "";
    const std::string second = b != nullptr ? b : "";

    // With reversed false, a is the output and b the input; reversed swaps the roles, as the table
    // form of connections needs.
    auto* output = dynamic_cast<Smp::IOutputField*>(resolve(reversed ? b : a));
    auto* input = dynamic_cast<Smp::IField*>(resolve(reversed ? a : b));
    if (output != nullptr && input != nullptr) {
        log(logger, this, "Connecting field " + first + " to " + second, ILogger::LMK_Debug);
        output->Connect(input);
        return;
    }
    // Reached when either side is no suitable field: both paths are then tried as components and
    // linked a to b, whatever reversed says.
    auto* source = dynamic_cast<Smp::IComponent*>(resolve(a));
    auto* sink = dynamic_cast<Smp::IComponent*>(resolve(b));
    if (source != nullptr && sink != nullptr) {
        log(logger, this, "Linking component " + first + " to " + second, ILogger::LMK_Debug);
        target->GetLinkRegistry()->AddLink(source, sink);
        return;
    }
    // The field of a path's side: the output field for the output path, the field for the input.
    Smp::IField* fieldOfA = reversed ? input : output;
    Smp::IField* fieldOfB = reversed ? static_cast<Smp::IField*>(output) : input;
    std::string line = "Can't connect fields or add components link";
    // A side is reported as not found only when it resolved to neither its field nor a component;
    // the line is logged, not thrown, so the walk goes on with the next pair.
    if (fieldOfA == nullptr && source == nullptr) {
        line += ", from object " + first + " not found";
    }
    if (fieldOfB == nullptr && sink == nullptr) {
        line += ", to object " + second + " not found";
    }
    log(logger, this, line, ILogger::LMK_Error);
}

void LuaBuilder::scheduleEntry(lua_State* L, int key, int entry,
                               Smp::Services::IScheduler* scheduler,
                               Smp::Services::IResolver* resolver,
                               Smp::Services::IEventManager* eventManager,
                               std::vector<Smp::Services::EventId>& scheduled) {
    LuaStack::checkTable(L, entry, entry);
    // The entry's name, when it is a non-empty string, wins over its key; the key is checked as a
    // name only when it is needed.
    std::string name = optionalName(L, entry, "name");
    if (name.empty()) {
        name = LuaStack::checkName(L, key);
    }
    // The name must resolve as an absolute path to an entry point; anything else is logged and the
    // entry skipped without an error.
    auto* entryPoint = dynamic_cast<Smp::IEntryPoint*>(resolver->ResolveAbsolute(name.c_str()));
    if (entryPoint == nullptr) {
        log(simulator->GetLogger(), this, "Can't schedule " + name + ": entry point not found",
            ILogger::LMK_Error);
        return;
    }
    Smp::Duration cycleTime = durationOf(L, entry, _cycleTimeKeys);
    Smp::Duration offset = durationOf(L, entry, _offsetKeys);
    // Example: { cycleTime_ms = 100, offset_s = 1 } gives cycleTime 100000000 ns, offset
    // 1000000000 ns and repeat -1.
    Smp::Int64 repeat = repetitionsOf(L, entry);
    Smp::Services::EventId event =
        scheduler->AddSimulationTimeEvent(entryPoint, offset, cycleTime, repeat);
    // Recorded right after adding, so a later failure in this or another entry removes this event
    // too.
    scheduled.push_back(event);
    std::string line = "scheduled " + name + ": cycleTime=" + std::to_string(cycleTime) +
                       "ns, repeat=" + std::to_string(repeat) +
                       ", simulationTime=" + std::to_string(offset) + "ns";

    // Start and stop events are bound only when the scheduler implements ISchedulerOnEvent;
    // otherwise those keys are ignored without a log.
    if (auto* onEvent = dynamic_cast<ISchedulerOnEvent*>(scheduler)) {
        for (const EventKey& eventKey : _eventKeys) {
            std::string eventName = optionalName(L, entry, eventKey.key);
            if (eventName.empty()) {
                continue;
            }
            Smp::Services::EventId trigger = eventManager->QueryEventId(eventName.c_str());
            // A negative id means the event manager knows no event of that name: the binding is
            // skipped with a warning and the entry stays scheduled.
            if (trigger < 0) {
                log(phaseLogger(), this, "Event " + eventName + " is not scheduled",
                    ILogger::LMK_Warning);
                continue;
            }
            (onEvent->*eventKey.bind)(event, trigger);
            line += std::string(", ") + eventKey.key + "=" + eventName;
        }
    }
    log(phaseLogger(), this, line, ILogger::LMK_Debug);
}

}  // namespace lua
}  // namespace corvanite
