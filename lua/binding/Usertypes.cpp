/*
 * Registers the SMP interfaces as sol2 usertypes in the module's Smp table, once per Lua state.
 * Each register function binds one interface with its bases, its members and an index fallback;
 * for most interfaces that fallback is objectIndex's child look-up. LuaModel instead sends unbound
 * keys to its own field access. Operations that need a cast or a simulator go through free
 * functions in the anonymous namespace, which return null or do nothing without their object.
 * registerAll keeps the finished entries in the registry, so later calls reuse them.
 */
#include "Usertypes.h"

#include <cstdint>
#include <typeinfo>
#include <utility>

#include "FieldBinding.h"
#include "ObjectBinding.h"
#include "OutsideAccess.h"
#include "Smp/IComposite.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IEntryPointPublisher.h"
#include "Smp/IOutputField.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "Smp/Services/ITimeKeeper.h"
#include "builder/LuaBuilder.h"
#include "model/LuaModel.h"

namespace corvanite {
namespace lua {

namespace {

// Operations bound through functions: a call without its object receives null and does nothing.
Smp::IEntryPoint* componentGetEntryPoint(Smp::IComponent* component, Smp::String8 name) {
    // A component that does not publish entry points gives null, which sol2 hands to Lua as nil;
    // GetEntryPoints does the same.
    auto* publisher = dynamic_cast<Smp::IEntryPointPublisher*>(component);
    return publisher != nullptr ? publisher->GetEntryPoint(name) : nullptr;
}

const Smp::EntryPointCollection* componentGetEntryPoints(Smp::IComponent* component) {
    auto* publisher = dynamic_cast<Smp::IEntryPointPublisher*>(component);
    return publisher != nullptr ? publisher->GetEntryPoints() : nullptr;
}

Smp::IContainer* componentGetContainer(Smp::IComponent* component, Smp::String8 name) {
    // Likewise, a component that is not a composite has no containers and gets null for both
    // container look-ups.
    auto* composite = dynamic_cast<Smp::IComposite*>(component);
    return composite != nullptr ? composite->GetContainer(name) : nullptr;
}

const Smp::ContainerCollection* componentGetContainers(Smp::IComponent* component) {
    auto* composite = dynamic_cast<Smp::IComposite*>(component);
    return composite != nullptr ? composite->GetContainers() : nullptr;
}

void entryPointExecute(Smp::IEntryPoint* entryPoint, sol::this_state state) {
    // A nil receiver arrives as null, so ep.Execute(nil) does nothing.
    if (entryPoint != nullptr) {
        // The lambda captures only the entry point, never the Lua state, because accessOutside may
        // run it on another thread. An exception from Execute reaches the Lua caller through
        // accessOutside.
        accessOutside(state, entryPoint, [entryPoint] { entryPoint->Execute(); });
    }
}

// Execute called with no argument at all: nothing to execute.
void entryPointExecuteNothing() {}

// Without its object there is no simulator to create the component in.
Smp::IComponent* simulatorCreateComponent(Smp::ISimulator* simulator, Smp::String8 type,
                                          Smp::String8 name, Smp::String8 description) {
    // The component is made by LuaBuilder for the given simulator; a null simulator gives null,
    // which Lua sees as nil.
    return simulator != nullptr
               ? LuaBuilder::simulatorCreateComponent(simulator, type, name, description)
               : nullptr;
}

// Properties read through functions of the object, so that a read without the object gives
// sol2's "bad '.' access" error.
Smp::String8 objectName(Smp::IObject& object) {
    return object.GetName();
}

Smp::String8 objectDescription(Smp::IObject& object) {
    return object.GetDescription();
}

Smp::ComponentStateKind componentState(Smp::IComponent& component) {
    return component.GetState();
}

Smp::SimulatorStateKind simulatorState(Smp::ISimulator& simulator) {
    return simulator.GetState();
}

// The parent comes back as its most specific usertype through solCastObject; an object with no
// parent gives nil.
sol::object objectParent(Smp::IObject& object, sol::this_state state) {
    return solCastObject(object.GetParent(), state);
}

// An identity of the object that does not depend on the usertype it was reached through.
lua_Integer objectRawPtr(Smp::IObject& object) {
    // The address of the IObject reference as an integer. Two Lua values with equal RawPtr stand
    // for the same IObject address, whichever usertype each came through.
    return static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(&object));
}

const char* objectType(Smp::IObject& object) {
    // typeid on a polymorphic reference names the dynamic type, so this is the concrete class. The
    // text of name() is implementation-defined; GCC and Clang give a mangled name.
    return typeid(object).name();
}

// The registry key of a state's usertype tables, by their names in `Smp`.
const char* const _registrationKey = "corvanite.lua.Usertypes";

// sol::no_constructor keeps Lua code from constructing these types itself; it only receives them
// from C++.
template <typename T, typename... Entries>
void registerUsertype(sol::table& smp, const char* name, Entries&&... entries) {
    smp.new_usertype<T>(name, sol::no_constructor, std::forward<Entries>(entries)...);
}

}  // namespace

// A state registers the usertypes once: registering a type again would take the metatables from
// the objects made before. Later requires hand out the same usertype tables.
void Usertypes::registerAll(sol::table& smp) {
    sol::state_view lua(smp.lua_state());
    sol::object kept = lua.registry()[_registrationKey];
    // A missing or non-table registry entry means this state has not registered the usertypes yet.
    if (kept.get_type() != sol::type::table) {
        registerEach(smp);
        sol::table usertypes = lua.create_table();
        // Copies every entry of smp at this point into a new table kept in the registry. That
        // includes the usertypes and anything already in smp.
        for (const auto& entry : smp) {
            usertypes[entry.first] = entry.second;
        }
        lua.registry()[_registrationKey] = usertypes;
        return;
    }
    // Later calls, with the same or a new Smp table, only copy the kept entries in, so objects
    // pushed earlier keep their metatables.
    for (const auto& entry : kept.as<sol::table>()) {
        smp[entry.first] = entry.second;
    }
}

void Usertypes::registerEach(sol::table& smp) {
    registerObject(smp);
    registerEntryPoint(smp);
    registerComponent(smp);
    registerField(smp);
    registerOutputField(smp);
    registerSimulator(smp);
    registerTimeKeeper(smp);
    registerScheduler(smp);
    registerResolver(smp);
    registerEventManager(smp);
    registerLuaModel(smp);
}

void Usertypes::registerObject(sol::table& smp) {
    // Besides the five read-only properties, any other key goes to objectIndex. obj.child reaches
    // the child named "child", and obj[1] reaches "[0]".
    registerUsertype<Smp::IObject>(smp, "IObject",                               //
                                   "Name", sol::readonly_property(&objectName),  //
                                   "Description",
                                   sol::readonly_property(&objectDescription),       //
                                   "Parent", sol::readonly_property(&objectParent),  //
                                   "RawPtr", sol::readonly_property(&objectRawPtr),  //
                                   "Type", sol::readonly_property(&objectType),      //
                                   sol::meta_function::index, &objectIndex);
}

void Usertypes::registerEntryPoint(sol::table& smp) {
    // sol::overload tries entryPointExecute first. A dot call such as ep.Execute() passes no
    // arguments, matches only entryPointExecuteNothing, and does nothing instead of raising.
    registerUsertype<Smp::IEntryPoint>(
        smp, "IEntryPoint",                             //
        sol::base_classes, sol::bases<Smp::IObject>(),  //
        "Execute", sol::overload(&entryPointExecute, &entryPointExecuteNothing));
}

void Usertypes::registerComponent(sol::table& smp) {
    // GetField and GetFields are bound as IComponent members. Entry points, containers and
    // CreateChild go through helpers that cast first or need the component's simulator.
    registerUsertype<Smp::IComponent>(smp, "IComponent",                              //
                                      sol::base_classes, sol::bases<Smp::IObject>(),  //
                                      "State",
                                      sol::readonly_property(&componentState),     //
                                      "GetField", &Smp::IComponent::GetField,      //
                                      "GetFields", &Smp::IComponent::GetFields,    //
                                      "GetEntryPoint", &componentGetEntryPoint,    //
                                      "GetEntryPoints", &componentGetEntryPoints,  //
                                      "GetContainer", &componentGetContainer,      //
                                      "GetContainers", &componentGetContainers,    //
                                      "CreateChild", &componentCreateChild,        //
                                      sol::meta_function::index, &objectIndex);
}

void Usertypes::registerField(sol::table& smp) {
    // Value reads and writes through fieldGetValue and fieldSetValue. Keys other than Value and
    // the IObject properties fall to objectIndex.
    registerUsertype<Smp::IField>(smp, "IField",                                           //
                                  sol::base_classes, sol::bases<Smp::IObject>(),           //
                                  "Value", sol::property(&fieldGetValue, &fieldSetValue),  //
                                  sol::meta_function::index, &objectIndex);
}

void Usertypes::registerOutputField(sol::table& smp) {
    // Listing IField among the bases makes Value reachable on an output field, which solCastObject
    // hands out as IOutputField before IField.
    registerUsertype<Smp::IOutputField>(smp, "IOutputField",  //
                                        sol::base_classes,
                                        sol::bases<Smp::IObject, Smp::IField>(),  //
                                        "Connect", &Smp::IOutputField::Connect,   //
                                        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerSimulator(sol::table& smp) {
    // Reads of unknown keys look up the simulator's children, while assignments to them go to
    // simulatorNewIndex. CreateComponent uses the null-checking helper; the other methods are
    // bound as ISimulator members.
    registerUsertype<Smp::ISimulator>(smp, "ISimulator",  //
                                      sol::base_classes,
                                      sol::bases<Smp::IObject, Smp::IComposite>(),           //
                                      "State", sol::readonly_property(&simulatorState),      //
                                      "Publish", &Smp::ISimulator::Publish,                  //
                                      "Configure", &Smp::ISimulator::Configure,              //
                                      "Connect", &Smp::ISimulator::Connect,                  //
                                      "Run", &Smp::ISimulator::Run,                          //
                                      "Hold", &Smp::ISimulator::Hold,                        //
                                      "Store", &Smp::ISimulator::Store,                      //
                                      "Restore", &Smp::ISimulator::Restore,                  //
                                      "Exit", &Smp::ISimulator::Exit,                        //
                                      "Abort", &Smp::ISimulator::Abort,                      //
                                      "LoadLibrary", &Smp::ISimulator::LoadLibrary,          //
                                      "CreateInstance", &Smp::ISimulator::CreateInstance,    //
                                      "GetTimeKeeper", &Smp::ISimulator::GetTimeKeeper,      //
                                      "AddService", &Smp::ISimulator::AddService,            //
                                      "GetScheduler", &Smp::ISimulator::GetScheduler,        //
                                      "GetResolver", &Smp::ISimulator::GetResolver,          //
                                      "GetEventManager", &Smp::ISimulator::GetEventManager,  //
                                      "CreateComponent", &simulatorCreateComponent,          //
                                      sol::meta_function::index, &objectIndex,               //
                                      sol::meta_function::new_index, &simulatorNewIndex);
}

void Usertypes::registerTimeKeeper(sol::table& smp) {
    // With IComponent as a base, a time keeper also offers State, GetField and the other component
    // members, and unknown keys still find children.
    registerUsertype<Smp::Services::ITimeKeeper>(
        smp, "ITimeKeeper",                                                   //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),       //
        "GetSimulationTime", &Smp::Services::ITimeKeeper::GetSimulationTime,  //
        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerScheduler(sol::table& smp) {
    // Same shape as the time keeper: the component members plus the two ways to add an event.
    registerUsertype<Smp::Services::IScheduler>(
        smp, "IScheduler",                                                             //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),                //
        "AddImmediateEvent", &Smp::Services::IScheduler::AddImmediateEvent,            //
        "AddSimulationTimeEvent", &Smp::Services::IScheduler::AddSimulationTimeEvent,  //
        sol::meta_function::index, &objectIndex);
}

// Same shape again: component members plus absolute and relative resolution, with children by key.
void Usertypes::registerResolver(sol::table& smp) {
    registerUsertype<Smp::Services::IResolver>(
        smp, "IResolver",                                                //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),  //
        "ResolveAbsolute", &Smp::Services::IResolver::ResolveAbsolute,   //
        "ResolveRelative", &Smp::Services::IResolver::ResolveRelative,   //
        sol::meta_function::index, &objectIndex);
}

// Same shape: component members plus Emit and QueryEventId.
void Usertypes::registerEventManager(sol::table& smp) {
    registerUsertype<Smp::Services::IEventManager>(
        smp, "IEventManager",                                            //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),  //
        "Emit", &Smp::Services::IEventManager::Emit,                     //
        "QueryEventId", &Smp::Services::IEventManager::QueryEventId,     //
        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerLuaModel(sol::table& smp) {
    // Unlike the SMP interfaces, a LuaModel's index and new_index go to getValue and setValue.
    // Unbound keys therefore reach its published fields, not children through objectIndex, and
    // assignments are handled too.
    registerUsertype<LuaModel>(smp, "LuaModel",                                                 //
                               sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),  //
                               "AddEntryPoint", &LuaModel::addEntryPoint,                       //
                               "Publish", &LuaModel::publishFields,                             //
                               sol::meta_function::index, &LuaModel::getValue,                  //
                               sol::meta_function::new_index, &LuaModel::setValue);
}

}  // namespace lua
}  // namespace corvanite
