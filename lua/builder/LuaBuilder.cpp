/*
 * Implements the builder service that keeps a reference to the simulation table in its Lua state
 * and reads it again at each phase. `setConfiguration` stores the table and installs a watch that
 * tells the builder when the Lua state closes. It then loads libraries and creates components.
 * `configure` and `connect` later reuse the kept reference through `readTable`, which pushes the
 * table and wraps it as an EntryValue for BuilderWalk or BuilderWiring. Components are made by the
 * two static helpers, which search the simulator's factories by exact type name. The shared flag
 * `tableStateOpen_` is cleared by the watch's finaliser and read by the destructor and
 * `tableState`, which throws once it is false.
 */
#include "LuaBuilder.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "BuilderWalk.h"
#include "BuilderWiring.h"
#include "LuaEntryReader.h"
#include "LuaEntryValue.h"
#include "Smp/Services/ILogger.h"
#include "support/LuaStack.h"
#include "support/ProtectedCall.h"
#include "support/StackRestore.h"

namespace corvanite {
namespace lua {

namespace {

using Smp::Services::ILogger;

const char* const _noFactory = "No factory found to build instances of component type ";
const char* const _notModelOrService =
    "Component is neither a service or a model. Can't add it to the simulator";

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
    // A missing factory collection or a null type gives null without searching.
    const Smp::FactoryCollection* factories = simulator->GetFactories();
    if (factories == nullptr || type == nullptr) {
        return nullptr;
    }
    // Factories are tried in collection order. The first one with an equal type name that returns
    // a component wins, and a later factory with the same name is never asked.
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
    // The userdata holds its own copy of the shared_ptr, so the bool it writes outlives a builder
    // that is already destroyed.
    auto* flag = static_cast<std::shared_ptr<bool>*>(lua_touserdata(L, 1));
    **flag = false;
    // Lua frees only the userdata's memory, so the copy made by placement new must be destroyed by
    // hand.
    flag->~shared_ptr();
    return 0;
}

// Body of the protected set-up: registry[builder] = a new watch holding a copy of the flag.
int protectedWatch(lua_State* L) {
    // The stack holds the builder's address at 1 and the flag's address at 2.
    void* builder = lua_touserdata(L, 1);
    const auto* flag = static_cast<const std::shared_ptr<bool>*>(lua_touserdata(L, 2));
    // luaL_newmetatable pushes the metatable whether or not it already existed. __gc is set only
    // when it is created.
    if (luaL_newmetatable(L, _watchMetatable)) {
        lua_pushcfunction(L, finaliseWatch);
        lua_setfield(L, -2, "__gc");
    }
    void* memory = lua_newuserdatauv(L, sizeof(std::shared_ptr<bool>), 0);
    // This placement-new copy of the builder's flag is the watch's own owning reference.
    new (memory) std::shared_ptr<bool>(*flag);
    // The stack goes from (1, 2, metatable, userdata) to (1, 2, userdata, metatable). setmetatable
    // then pops the metatable, and rawsetp stores the userdata under the builder's address,
    // leaving (1, 2).
    lua_rotate(L, -2, 1);
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, builder);
    return 0;
}

// Body of the protected removal of the builder's watch.
int protectedUnwatch(lua_State* L) {
    lua_pushnil(L);
    // Dropping the registry entry lets the watch be collected later. Its finaliser then clears a
    // flag that no builder reads any more.
    lua_rawsetp(L, LUA_REGISTRYINDEX, lua_touserdata(L, 1));
    return 0;
}

// Runs the body with two light userdata arguments in a protected call; false when it failed.
bool runProtected(lua_State* L, lua_CFunction body, void* first, const void* second) {
    // A null state, or no room for the function and two arguments, gives false without pushing
    // anything.
    if (L == nullptr || !lua_checkstack(L, 3)) {
        return false;
    }
    lua_pushcfunction(L, body);
    lua_pushlightuserdata(L, first);
    lua_pushlightuserdata(L, const_cast<void*>(second));
    std::string error;
    // The error text is discarded, so callers see only success or failure.
    return ProtectedCall::run(L, 2, 0, error);
}

}  // namespace

LuaBuilder::LuaBuilder(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : tarnkit::Service(name, description, parent),
      simulator(dynamic_cast<Smp::ISimulator*>(parent)) {}

LuaBuilder::~LuaBuilder() {
    // While the state is open, the watch is removed from the registry. Otherwise the reference is
    // abandoned rather than released, so the closed state is not touched. With no table ever set,
    // abandoning does nothing.
    if (tableStateOpen_ && *tableStateOpen_) {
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
    // A builder never given a table has no flag and is refused here as well.
    if (!tableStateOpen_ || !*tableStateOpen_) {
        throw std::runtime_error("The Lua state of the simulation table is closed");
    }
    return L;
}

Smp::Services::ILogger* LuaBuilder::phaseLogger() const {
    // The service's own logger is used when it has one, else the simulator's.
    return getLogger() != nullptr ? getLogger() : simulator->GetLogger();
}

void LuaBuilder::setConfiguration(const sol::table& table) {
    // Kept in the main thread: a coroutine that passed the table may be gone by the next phase.
    lua_State* owner = table.lua_state();
    configurationTable =
        owner != nullptr ? sol::table(sol::main_thread(owner, owner), table) : sol::table();
    // Each call makes a new flag. The watch of an earlier call is replaced in the registry, and
    // its finaliser clears only the old flag.
    tableStateOpen_ = std::make_shared<bool>(owner != nullptr);
    // A failed watch set-up is raised as a Lua error, before any library is loaded or component
    // made.
    if (owner != nullptr &&
        !runProtected(configurationTable.lua_state(), protectedWatch, this, &tableStateOpen_)) {
        LuaStack::raise("not enough memory");
    }
    // The components are read while the libraries are still held, as the entries' table checks
    // report their positions.
    readTable([this](Smp::ISimulator& target, EntryValue& root) {
        root.withField("libraries", [&](EntryValue& libraries) {
            // Libraries are loaded in the table's traversal order, and each path must be a name.
            libraries.forEachPair([&target](EntryValue&, EntryValue& path) {
                target.LoadLibrary(path.name().c_str(), Smp::LLF_Default);
            });
            root.withField("components", [&](EntryValue& components) {
                BuilderWalk(&target, this).create(components);
            });
        });
    });
}

void LuaBuilder::addSubComponents(Smp::IComposite* composite, const sol::table& entry) {
    lua_State* L = entry.lua_state();
    if (L == nullptr || composite == nullptr) {
        return;
    }
    // The guard is declared before the reader, so the stack is restored only after the reader is
    // gone, on return or exception.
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
    // The simulator is passed as the component's parent.
    Smp::IComponent* component = createByFactory(simulator, type, name, description, simulator);
    if (component == nullptr) {
        log(simulator->GetLogger(), simulator, std::string(_noFactory) + (type ? type : ""),
            ILogger::LMK_Error);
        return nullptr;
    }
    // The service test comes first, so a component that is both a service and a model is added
    // only as a service.
    if (auto* service = dynamic_cast<Smp::IService*>(component)) {
        simulator->AddService(service);
        return component;
    }
    if (auto* model = dynamic_cast<Smp::IModel*>(component)) {
        simulator->AddModel(model);
        return component;
    }
    // A component that is neither a service nor a model is logged with itself as sender, then
    // deleted. Null is returned, so the walk skips its children.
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
    // The container is checked before any factory runs, so an unknown container makes no
    // component.
    Smp::IContainer* target = parent->GetContainer(container);
    if (target == nullptr) {
        return nullptr;
    }
    Smp::IComponent* component = createByFactory(simulator, type, name, description, parent);
    if (component != nullptr) {
        // A null result from the factory is returned as is and added nowhere.
        target->AddComponent(component);
    }
    return component;
}

// The builder publishes nothing.
void LuaBuilder::publish(Smp::IPublication*) {}

void LuaBuilder::configure() {
    readTable([this](Smp::ISimulator& target, EntryValue& root) {
        root.withField("components", [&](EntryValue& components) {
            // Configure reads only `components`, to write the initial values.
            BuilderWalk(&target, this).initialise(components);
        });
    });
}

void LuaBuilder::connect() {
    readTable([this](Smp::ISimulator& target, EntryValue& root) {
        // The phase logger is chosen at the moment Connect runs.
        BuilderWiring(&target, this, phaseLogger()).wire(root);
    });
}

void LuaBuilder::connect(Smp::String8 a, Smp::String8 b, bool reversed) {
    Smp::ISimulator* target = requireSimulator();
    BuilderWiring(target, this, phaseLogger()).connect(a, b, reversed);
}

void LuaBuilder::readTable(const std::function<void(Smp::ISimulator&, EntryValue&)>& read) {
    // The simulator is checked before the table, so a builder lacking both reports the missing
    // simulator.
    Smp::ISimulator* target = requireSimulator();
    lua_State* L = tableState();
    const StackRestore restore(L);
    // The table is pushed and then wrapped at the top of the stack. The guard pops it, together
    // with anything the reads left behind, even when read throws.
    LuaStack::pushReference(L, configurationTable);
    LuaEntryValue table(L, -1);
    read(*target, table);
}

}  // namespace lua
}  // namespace corvanite
