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

#include "BuilderWalk.h"
#include "LuaEntryReader.h"
#include "LuaEntryValue.h"
#include "LuaStack.h"
#include "LuaValues.h"
#include "ProtectedCall.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IOutputField.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILinkRegistry.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "StackRestore.h"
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
    const char* key;
    double nanoseconds;
};
const std::array<DurationKey, 4> _cycleTimeKeys = {
    {{"cycleTime_s", 1e9}, {"cycleTime_ms", 1e6}, {"cycleTime_us", 1e3}, {"cycleTime_ns", 1.0}}};
const std::array<DurationKey, 4> _offsetKeys = {
    {{"offset_s", 1e9}, {"offset_ms", 1e6}, {"offset_us", 1e3}, {"offset_ns", 1.0}}};

// The start and stop event keys of a schedule entry and the scheduler operation of each.
struct EventKey {
    const char* key;
    void (ISchedulerOnEvent::*bind)(Smp::Services::EventId, Smp::Services::EventId);
};
const std::array<EventKey, 2> _eventKeys = {{{"startOnEvent", &ISchedulerOnEvent::SetStartOnEvent},
                                             {"stopOnEvent", &ISchedulerOnEvent::SetStopOnEvent}}};

const char* const _noFactory = "No factory found to build instances of component type ";
const char* const _notModelOrService =
    "Component is neither a service or a model. Can't add it to the simulator";

// The value under `key` when it is a Lua string, refused when it holds a NUL byte; else "".
std::string optionalName(lua_State* L, int index, const char* key) {
    StackRestore restore(L);
    LuaStack::getField(L, index, key);
    return lua_type(L, -1) == LUA_TSTRING ? LuaStack::checkName(L, -1) : std::string();
}

void log(ILogger* logger, const Smp::IObject* sender, const std::string& message,
         Smp::Services::LogMessageKind kind) {
    if (logger != nullptr) {
        logger->Log(sender, message.c_str(), kind);
    }
}

// The first component that a factory of that exact type name makes; factories giving null are
// passed over.
Smp::IComponent* createByFactory(Smp::ISimulator* simulator, Smp::String8 type, Smp::String8 name,
                                 Smp::String8 description, Smp::IComposite* parent) {
    const Smp::FactoryCollection* factories = simulator->GetFactories();
    if (factories == nullptr || type == nullptr) {
        return nullptr;
    }
    for (Smp::IFactory* factory : *factories) {
        Smp::String8 typeName = factory != nullptr ? factory->GetTypeName() : nullptr;
        if (typeName == nullptr || std::strcmp(typeName, type) != 0) {
            continue;
        }
        if (Smp::IComponent* component = factory->CreateInstance(name, description, parent)) {
            return component;
        }
    }
    return nullptr;
}

// A state's closing, as a builder holding a reference into it sees it: a userdata kept in the
// registry under the builder's address, whose finaliser clears the builder's shared flag.
const char* const _watchMetatable = "corvanite.LuaBuilder.stateWatch";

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
    if (luaL_newmetatable(L, _watchMetatable)) {
        lua_pushcfunction(L, finaliseWatch);
        lua_setfield(L, -2, "__gc");
    }
    void* memory = lua_newuserdatauv(L, sizeof(std::shared_ptr<bool>), 0);
    new (memory) std::shared_ptr<bool>(*flag);
    lua_rotate(L, -2, 1);
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, builder);
    return 0;
}

// Body of the protected removal of the builder's watch.
int protectedUnwatch(lua_State* L) {
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, lua_touserdata(L, 1));
    return 0;
}

// Runs the body with two light userdata arguments in a protected call; false when it failed.
bool runProtected(lua_State* L, lua_CFunction body, void* first, const void* second) {
    if (L == nullptr || !lua_checkstack(L, 3)) {
        return false;
    }
    lua_pushcfunction(L, body);
    lua_pushlightuserdata(L, first);
    lua_pushlightuserdata(L, const_cast<void*>(second));
    std::string error;
    return ProtectedCall::run(L, 2, 0, error);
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
        Smp::Duration count = LuaValues::truncateToInt64(lua_tonumber(L, -1) * key.nanoseconds);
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
    return lua_isinteger(L, -1) ? lua_tointeger(L, -1) : -1;
}

}  // namespace

LuaBuilder::LuaBuilder(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : tarnkit::Service(name, description, parent),
      simulator(dynamic_cast<Smp::ISimulator*>(parent)) {}

LuaBuilder::~LuaBuilder() {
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
    configurationTable =
        owner != nullptr ? sol::table(sol::main_thread(owner, owner), table) : sol::table();
    tableStateOpen = std::make_shared<bool>(owner != nullptr);
    if (owner != nullptr &&
        !runProtected(configurationTable.lua_state(), protectedWatch, this, &tableStateOpen)) {
        LuaStack::raise("not enough memory");
    }
    Smp::ISimulator* target = requireSimulator();
    lua_State* L = tableState();
    StackRestore restore(L, 2);
    LuaStack::pushReference(L, configurationTable);
    int root = lua_gettop(L);

    LuaStack::getField(L, root, "libraries");
    LuaStack::checkTable(L, -1);
    LuaStack::forEachPair(L, -1, [&](int, int path) {
        target->LoadLibrary(LuaStack::checkName(L, path).c_str(), Smp::LLF_Default);
    });

    LuaStack::getField(L, root, "components");
    LuaEntryValue components(L, -1);
    BuilderWalk(target, this).create(components);
}

void LuaBuilder::addSubComponents(Smp::IComposite* composite, const sol::table& entry) {
    lua_State* L = entry.lua_state();
    if (L == nullptr || composite == nullptr) {
        return;
    }
    StackRestore restore(L);
    LuaStack::pushReference(L, entry);
    LuaEntryReader reader(L, -1);
    BuilderWalk(requireSimulator(), this).createChildren(composite, reader);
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
    if (auto* service = dynamic_cast<Smp::IService*>(component)) {
        simulator->AddService(service);
        return component;
    }
    if (auto* model = dynamic_cast<Smp::IModel*>(component)) {
        simulator->AddModel(model);
        return component;
    }
    log(simulator->GetLogger(), component, _notModelOrService, ILogger::LMK_Error);
    delete component;
    return nullptr;
}

Smp::IComponent* LuaBuilder::componentCreateComponent(Smp::ISimulator* simulator,
                                                      Smp::IComposite* parent, Smp::String8 type,
                                                      Smp::String8 container, Smp::String8 name,
                                                      Smp::String8 description) {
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
    LuaStack::pushReference(L, configurationTable);
    LuaStack::getField(L, -1, "components");
    LuaEntryValue components(L, -1);
    BuilderWalk(target, this).initialise(components);
}

void LuaBuilder::connect() {
    Smp::ISimulator* target = requireSimulator();
    lua_State* L = tableState();
    StackRestore restore(L, 2);
    LuaStack::pushReference(L, configurationTable);
    int root = lua_gettop(L);

    LuaStack::getField(L, root, "connections");
    LuaStack::checkTable(L, -1);
    LuaStack::forEachPair(L, -1, [&](int key, int value) {
        int type = lua_type(L, value);
        std::string keyPath = LuaStack::checkName(L, key);
        if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
            LuaStack::forEachPair(L, value, [&](int, int item) {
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
        LuaStack::forEachPair(L, -1, [&](int key, int entry) {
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
    auto resolve = [resolver](Smp::String8 path) {
        return path != nullptr ? resolver->ResolveAbsolute(path) : nullptr;
    };
    const std::string first = a != nullptr ? a : "";
    const std::string second = b != nullptr ? b : "";

    auto* output = dynamic_cast<Smp::IOutputField*>(resolve(reversed ? b : a));
    auto* input = dynamic_cast<Smp::IField*>(resolve(reversed ? a : b));
    if (output != nullptr && input != nullptr) {
        log(logger, this, "Connecting field " + first + " to " + second, ILogger::LMK_Debug);
        output->Connect(input);
        return;
    }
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
    std::string name = optionalName(L, entry, "name");
    if (name.empty()) {
        name = LuaStack::checkName(L, key);
    }
    auto* entryPoint = dynamic_cast<Smp::IEntryPoint*>(resolver->ResolveAbsolute(name.c_str()));
    if (entryPoint == nullptr) {
        log(simulator->GetLogger(), this, "Can't schedule " + name + ": entry point not found",
            ILogger::LMK_Error);
        return;
    }
    Smp::Duration cycleTime = durationOf(L, entry, _cycleTimeKeys);
    Smp::Duration offset = durationOf(L, entry, _offsetKeys);
    Smp::Int64 repeat = repetitionsOf(L, entry);
    Smp::Services::EventId event =
        scheduler->AddSimulationTimeEvent(entryPoint, offset, cycleTime, repeat);
    scheduled.push_back(event);
    std::string line = "scheduled " + name + ": cycleTime=" + std::to_string(cycleTime) +
                       "ns, repeat=" + std::to_string(repeat) +
                       ", simulationTime=" + std::to_string(offset) + "ns";

    if (auto* onEvent = dynamic_cast<ISchedulerOnEvent*>(scheduler)) {
        for (const EventKey& eventKey : _eventKeys) {
            std::string eventName = optionalName(L, entry, eventKey.key);
            if (eventName.empty()) {
                continue;
            }
            Smp::Services::EventId trigger = eventManager->QueryEventId(eventName.c_str());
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
