#include "LuaModel.h"

#include <iostream>
#include <string>

#include "Smp/ISimulator.h"
#include "Smp/Services/ILogger.h"
#include "binding/LuaValues.h"
#include "binding/OutsideAccess.h"
#include "support/LuaStack.h"
#include "support/ProtectedCall.h"
#include "support/SolHandlers.h"
#include "support/StackRestore.h"

namespace corvanite {
namespace lua {

namespace {

// The sub-tables of Publish and the flags (input, output, state) each one sets.
struct FieldTable {
    const char* key;
    bool input;
    bool output;
    bool state;
};
constexpr FieldTable _fieldTables[] = {
    {"input", true, false, false},
    {"output", false, true, false},
    {"state", false, false, true},
};

// A component name's two parts: the text before the first "=" and the text after it; without
// "=", none.
struct ComponentName {
    explicit ComponentName(Smp::String8 name)
        : text(name != nullptr ? name : ""), separator(text.find('=')) {}
    bool hasSeparator() const { return separator != std::string::npos; }
    std::string before() const { return text.substr(0, separator); }
    std::string after() const { return text.substr(separator + 1); }

    std::string text;
    std::size_t separator;
};

// The key of Publish's table whose sub-table sets these flags.
const char* fieldTableKey(bool input, bool output, bool state) {
    for (const FieldTable& sub : _fieldTables) {
        if (sub.input == input && sub.output == output && sub.state == state) {
            return sub.key;
        }
    }
    return "?";
}

// The binding's panic path, taken without raising a Lua error: the panic handler writes its
// line and throws sol::error("lua: error: " + message).
[[noreturn]] void panic(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    SolHandlers::panic(L);
    throw sol::error(message);  // not reached: the handler always throws
}

Smp::Int64 integerElement(lua_State* L, int index) {
    return LuaValues::fromLua(L, index, Smp::PrimitiveTypeKind::PTK_Int64, LuaValues::model)
        .value.int64Value;
}

Smp::Float64 floatElement(lua_State* L, int index) {
    return LuaValues::fromLua(L, index, Smp::PrimitiveTypeKind::PTK_Float64, LuaValues::model)
        .value.float64Value;
}

// A block of `count` elements read from Lua: a scalar from the first value, an array from
// value[1] .. value[count], each through `read`, which raises for a wrong element.
template <typename T>
std::unique_ptr<T[]> readBlock(lua_State* L, int valueIndex, int firstIndex, lua_Integer count,
                               T (*read)(lua_State*, int)) {
    std::unique_ptr<T[]> block(new T[static_cast<std::size_t>(count)]());
    if (count == 1) {
        block[0] = read(L, firstIndex);
        return block;
    }
    for (lua_Integer i = 1; i <= count; ++i) {
        StackRestore restore(L);
        LuaStack::getIndex(L, valueIndex, i);
        block[static_cast<std::size_t>(i - 1)] = read(L, -1);
    }
    return block;
}

// Publishes a block: one element as a scalar field, more as an array of `kind`; description
// "" and visible to all.
template <typename T>
void publishBlock(Smp::IPublication* publication, Smp::String8 name, T* block, lua_Integer count,
                  Smp::PrimitiveTypeKind kind, bool input, bool output, bool state) {
    if (count == 1) {
        publication->PublishField(name, "", block, Smp::ViewKind::VK_All, state, input, output);
    } else {
        publication->PublishArray(name, "", count, block, kind, Smp::ViewKind::VK_All, state, input,
                                  output);
    }
}

// The count hook of an interrupted model: ends the Lua code that runs.
void raiseInterrupted(lua_State* L, lua_Debug*) {
    lua_pushliteral(L, "interrupted: the simulator is being destroyed");
    lua_error(L);
}

}  // namespace

LuaModel::EntryPoint::EntryPoint(Smp::String8 name, Smp::String8 description, LuaModel* owner,
                                 const sol::protected_function& function,
                                 sol::reference modelObject)
    : tarnkit::EntryPoint(name, description, owner),
      // Referenced from the model's main thread: the caller may run in a coroutine that the
      // collector frees long before the entry point is executed.
      luaFunction(owner->luaState.lua_state(), function,
                  sol::protected_function::get_default_handler(owner->luaState.lua_state())),
      modelObject(std::move(modelObject)),
      owner(owner) {}

// Members go in reverse order: the model object, then the function and its handler.
LuaModel::EntryPoint::~EntryPoint() = default;

// The function and the model object come straight from their registry references, the state's
// message handler below them: one protected call, whose failure (message and traceback) is
// logged. The stack is left as it was found.
void LuaModel::EntryPoint::Execute() const {
    lua_State* L = luaFunction.lua_state();
    if (lua_checkstack(L, 3) == 0) {
        owner->logError(this, "entry point '" + std::string(GetName()) +
                                  "': no room on the Lua stack for the call");
        return;
    }
    const int top = lua_gettop(L);
    const int handler = ProtectedCall::pushHandler(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, luaFunction.registry_index());
    lua_rawgeti(L, LUA_REGISTRYINDEX, modelObject.registry_index());
    std::string error;
    if (!ProtectedCall::run(L, 1, 0, error, handler)) {
        owner->logError(this, error);
    }
    lua_settop(L, top);
}

LuaModel::LuaModel(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : tarnkit::Model(buildName(name).c_str(), description, parent),
      luaState(&SolHandlers::panic),
      scriptPath(scriptPathOf(name)) {
    SolHandlers::install(luaState.lua_state());
    luaState.open_libraries(sol::lib::base, sol::lib::package, sol::lib::string, sol::lib::os,
                            sol::lib::math, sol::lib::table, sol::lib::debug);
    luaState.safe_script_file(scriptPath, &SolHandlers::scriptError);
    luaState.safe_script("Smp=require 'corvanite_lua'", &SolHandlers::scriptError);
    modelTable = readModelTable();
}

// The entry points go first (they reference the state), then modelTable (released by
// modelTableRelease_), then the state closes.
LuaModel::~LuaModel() = default;

std::string LuaModel::buildName(Smp::String8 name) {
    const ComponentName parts(name);
    return parts.hasSeparator() ? parts.before() : std::string("LuaModel");
}

std::string LuaModel::scriptPathOf(Smp::String8 name) {
    const ComponentName parts(name);
    return parts.hasSeparator() ? parts.after() : std::string();
}

sol::table LuaModel::readModelTable() {
    lua_State* L = luaState.lua_state();
    std::string failure;
    {
        StackRestore restore(L);
        lua_pushglobaltable(L);
        LuaStack::getField(L, -1, "model");
        if (lua_type(L, -1) == LUA_TTABLE || lua_type(L, -1) == LUA_TUSERDATA) {
            return sol::table(L, -1);
        }
        failure = LuaStack::tableError(L, -1, -1);
    }
    panic(L, failure);
}

void LuaModel::publish(Smp::IPublication* receiver) {
    publication = receiver;
    call("publish");
}

void LuaModel::configure() {
    call("configure");
}

void LuaModel::connect() {
    call("connect");
}

void LuaModel::call(Smp::String8 name) {
    lua_State* L = luaState.lua_state();
    std::string refusal;
    {
        StackRestore restore(L, 1);
        const int handler = ProtectedCall::pushHandler(L);
        modelTable.push(L);
        LuaStack::getField(L, -1, name);
        if (lua_isnil(L, -1)) {
            return;
        }
        refusal = LuaStack::callError(L, -1, -1);
        if (refusal.empty()) {
            sol::stack::push(L, this);
            std::string error;
            if (!ProtectedCall::run(L, 1, 0, error, handler)) {
                logError(this, error);
            }
            return;
        }
    }
    panic(L, refusal);
}

// lua_sethook may be called while the state runs, from a signal handler or another thread: the
// interpreter reads the hook between instructions. The hook stays: with a count of one it runs
// before every instruction, so no Lua code of the model runs any more.
void LuaModel::Interrupt() noexcept {
    lua_sethook(luaState.lua_state(), &raiseInterrupted, LUA_MASKCOUNT, 1);
}

const Smp::EntryPointCollection* LuaModel::GetEntryPoints() const {
    return &entryPoints;
}

Smp::IEntryPoint* LuaModel::GetEntryPoint(Smp::String8 name) const {
    return name != nullptr ? entryPoints.at(name) : nullptr;
}

void LuaModel::addEntryPoint(Smp::String8 name, Smp::String8 description,
                             sol::protected_function function) {
    std::unique_ptr<EntryPoint> entryPoint(new EntryPoint(
        name, description, this, function, sol::make_reference(luaState.lua_state(), this)));
    entryPoints.append(entryPoint.get());
    entryPoint.release();  // owned by the collection from now on
}

void LuaModel::publishFields(sol::table fields) {
    if (publication == nullptr) {
        LuaStack::raise("Publish: the model has no publication receiver before its Publish phase");
    }
    lua_State* L = fields.lua_state();
    StackRestore restore(L);
    fields.push(L);
    const int fieldsIndex = lua_gettop(L);
    for (const FieldTable& sub : _fieldTables) {
        LuaStack::getField(L, fieldsIndex, sub.key);
        if (!lua_isnil(L, -1)) {
            LuaStack::checkTable(L, -1);
            publishFieldsImpl(sol::table(L, -1), sub.input, sub.output, sub.state);
        }
        lua_pop(L, 1);
    }
}

// A table is walked with `next`; a userdata, which `next` cannot walk, through its __pairs
// metamethod, and refused without one.
void LuaModel::publishFieldsImpl(sol::table table, bool input, bool output, bool state) {
    lua_State* L = table.lua_state();
    StackRestore restore(L);
    table.push(L);
    const auto publishPair = [&](int key, int value) {
        const std::string name = LuaStack::checkString(L, key);
        publishEntry(L, name.c_str(), value, input, output, state);
    };
    if (lua_type(L, -1) == LUA_TTABLE) {
        LuaStack::forEachPair(L, -1, publishPair);
    } else if (!LuaStack::forEachMetaPair(L, -1, publishPair)) {
        LuaStack::raise(std::string("Publish: the value under \"") +
                        fieldTableKey(input, output, state) + "\" is a userdata (" +
                        LuaStack::typeName(L, -1) + ") without __pairs: its pairs can't be walked");
    }
}

// Publishes one entry of a field table: the value at `valueIndex`, a number or a table of
// numbers whose first element decides the kind. Other values are skipped.
void LuaModel::publishEntry(lua_State* L, Smp::String8 name, int valueIndex, bool input,
                            bool output, bool state) {
    StackRestore restore(L);
    lua_Integer count = 1;
    int firstIndex = valueIndex;
    const int valueType = lua_type(L, valueIndex);
    if (valueType == LUA_TTABLE || valueType == LUA_TUSERDATA) {
        LuaStack::getIndex(L, valueIndex, 1);
        firstIndex = lua_gettop(L);
        LuaStack::length(L, valueIndex);
        count = LuaStack::checkInteger(L, -1);
    }
    // A length below one (only a __len metamethod gives one) has no element to publish.
    if (lua_type(L, firstIndex) != LUA_TNUMBER || count < 1) {
        return;
    }
    if (lua_isinteger(L, firstIndex)) {
        integerBlocks_.push_back(readBlock(L, valueIndex, firstIndex, count, &integerElement));
        publishBlock(publication, name, integerBlocks_.back().get(), count,
                     Smp::PrimitiveTypeKind::PTK_Int64, input, output, state);
    } else {
        floatBlocks_.push_back(readBlock(L, valueIndex, firstIndex, count, &floatElement));
        publishBlock(publication, name, floatBlocks_.back().get(), count,
                     Smp::PrimitiveTypeKind::PTK_Float64, input, output, state);
    }
}

sol::lua_value LuaModel::getValue(Smp::String8 name, sol::this_state state) {
    // Kinds that Publish never makes read as 0.
    const Smp::AnySimple value = GetSimpleValue(name);
    return LuaValues::modelKind(value.GetType())
               ? sol::lua_value(state, LuaValues::toLua(state, value))
               : sol::lua_value(state, lua_Integer{0});
}

void LuaModel::setValue(Smp::String8 name, sol::object value) {
    // Kinds that Publish never makes are written back unchanged.
    Smp::AnySimple current = GetSimpleValue(name);
    if (LuaValues::modelKind(current.GetType())) {
        current = LuaValues::fromLua(value, current.GetType(), LuaValues::model);
    }
    SetSimpleValue(name, current);
}

// The simulator that receives the model's errors: the one given to Connect, else the first
// simulator up the parent chain (Publish and Configure run before Connect).
Smp::ISimulator* LuaModel::findSimulator() const {
    if (Smp::ISimulator* simulator = getSimulator()) {
        return simulator;
    }
    return simulatorOf(GetParent());
}

// Logs a failed hook or entry point with the kind error; without a simulator or logger the
// text goes to standard error rather than being lost.
void LuaModel::logError(const Smp::IObject* sender, const std::string& text) const {
    Smp::ISimulator* simulator = findSimulator();
    Smp::Services::ILogger* logger = simulator != nullptr ? simulator->GetLogger() : nullptr;
    if (logger != nullptr) {
        logger->Log(sender, text.c_str(), Smp::Services::ILogger::LMK_Error);
    } else {
        std::cerr << text << std::endl;
    }
}

}  // namespace lua
}  // namespace corvanite
