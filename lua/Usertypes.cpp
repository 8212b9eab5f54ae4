/*
 * Registers the SMP interfaces and the Lua model as sol2 usertypes in the module's Smp table, so
 * scripts can read properties and call methods on the objects the simulator hands them. No
 * usertype can be constructed from Lua. Each declares its bases, so members of IObject,
 * IComponent, IField or IComposite are reached through derived objects, and each routes keys it
 * does not list to an index handler. Methods that exist only on optional interfaces, and the
 * simulator's component creation, go through small functions here that cast first and give null
 * when the object lacks the interface.
 */
#include "Usertypes.h"

#include <cstdint>
#include <typeinfo>

#include "LuaApi.h"
#include "LuaBuilder.h"
#include "LuaModel.h"
#include "Smp/IComposite.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IEntryPointPublisher.h"
#include "Smp/IOutputField.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "Smp/Services/ITimeKeeper.h"

namespace corvanite {
namespace lua {

namespace {

// Operations bound through functions: a call without its object receives null and does nothing.
Smp::IEntryPoint* componentGetEntryPoint(Smp::IComponent* component, Smp::String8 name) {
    // A component that does not publish entry points yields null, which reaches Lua as nil.
    auto* publisher = dynamic_cast<Smp::IEntryPointPublisher*>(component);
    return publisher != nullptr ? publisher->GetEntryPoint(name) : nullptr;
}

const Smp::EntryPointCollection* componentGetEntryPoints(Smp::IComponent* component) {
    auto* publisher = dynamic_cast<Smp::IEntryPointPublisher*>(component);
    return publisher != nullptr ? publisher->GetEntryPoints() : nullptr;
}

Smp::IContainer* componentGetContainer(Smp::IComponent* component, Smp::String8 name) {
    // Containers exist only on composites; any other component gives null here.
    auto* composite = dynamic_cast<Smp::IComposite*>(component);
    return composite != nullptr ? composite->GetContainer(name) : nullptr;
}

const Smp::ContainerCollection* componentGetContainers(Smp::IComponent* component) {
    auto* composite = dynamic_cast<Smp::IComposite*>(component);
    return composite != nullptr ? composite->GetContainers() : nullptr;
}

void entryPointExecute(Smp::IEntryPoint* entryPoint) {
    if (entryPoint != nullptr) {
        entryPoint->Execute();
    }
}

// Without its object there is no simulator to create the component in.
Smp::IComponent* simulatorCreateComponent(Smp::ISimulator* simulator, Smp::String8 type,
                                          Smp::String8 name, Smp::String8 description) {
    return simulator != nullptr
               ? LuaBuilder::simulatorCreateComponent(simulator, type, name, description)
               : nullptr;
}

sol::object objectParent(Smp::IObject& object, sol::this_state state) {
    // The parent goes through solCastObject rather than as a plain IObject pointer, so the script
    // receives whatever that function makes of it.
    return solCastObject(object.GetParent(), state);
}

// An identity of the object that does not depend on the usertype it was reached through.
lua_Integer objectRawPtr(Smp::IObject& object) {
    // This is the address of the IObject subobject as a Lua integer. Two references to one object
    // give equal values, so scripts can compare objects or key tables with it.
    return static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(&object));
}

const char* objectType(Smp::IObject& object) {
    // typeid on a polymorphic reference names the dynamic type, not IObject. The text is the
    // implementation's type name and may be mangled.
    return typeid(object).name();
}

}  // namespace

void Usertypes::registerAll(sol::table& smp) {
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
    // Name, Description, Parent, RawPtr and Type have getters only. Any key not listed here is
    // passed to objectIndex.
    smp.new_usertype<Smp::IObject>("IObject", sol::no_constructor,                          //
                                   "Name", sol::readonly_property(&Smp::IObject::GetName),  //
                                   "Description",
                                   sol::readonly_property(&Smp::IObject::GetDescription),  //
                                   "Parent", sol::readonly_property(&objectParent),        //
                                   "RawPtr", sol::readonly_property(&objectRawPtr),        //
                                   "Type", sol::readonly_property(&objectType),            //
                                   sol::meta_function::index, &objectIndex);
}

void Usertypes::registerEntryPoint(sol::table& smp) {
    // Name, Description and the other IObject properties come from the base declared here.
    smp.new_usertype<Smp::IEntryPoint>("IEntryPoint", sol::no_constructor,             //
                                       sol::base_classes, sol::bases<Smp::IObject>(),  //
                                       "Execute", &entryPointExecute);
}

void Usertypes::registerComponent(sol::table& smp) {
    // GetField and GetFields bind IComponent directly. The entry-point and container methods go
    // through the casting helpers because they belong to other interfaces that the component may
    // not implement.
    smp.new_usertype<Smp::IComponent>("IComponent", sol::no_constructor,              //
                                      sol::base_classes, sol::bases<Smp::IObject>(),  //
                                      "State",
                                      sol::readonly_property(&Smp::IComponent::GetState),  //
                                      "GetField", &Smp::IComponent::GetField,              //
                                      "GetFields", &Smp::IComponent::GetFields,            //
                                      "GetEntryPoint", &componentGetEntryPoint,            //
                                      "GetEntryPoints", &componentGetEntryPoints,          //
                                      "GetContainer", &componentGetContainer,              //
                                      "GetContainers", &componentGetContainers,            //
                                      "CreateChild", &componentCreateChild,                //
                                      sol::meta_function::index, &objectIndex);
}

void Usertypes::registerField(sol::table& smp) {
    // Reads go through fieldGetValue, which gives nil for fields that are not simple. Writes go
    // through fieldSetValue, which also accepts a table for a simple-array field.
    smp.new_usertype<Smp::IField>("IField", sol::no_constructor,                           //
                                  sol::base_classes, sol::bases<Smp::IObject>(),           //
                                  "Value", sol::property(&fieldGetValue, &fieldSetValue),  //
                                  sol::meta_function::index, &objectIndex);
}

void Usertypes::registerOutputField(sol::table& smp) {
    // IField is listed as a base, so an output field keeps the Value property beside Connect.
    smp.new_usertype<Smp::IOutputField>("IOutputField", sol::no_constructor,  //
                                        sol::base_classes,
                                        sol::bases<Smp::IObject, Smp::IField>(),  //
                                        "Connect", &Smp::IOutputField::Connect,   //
                                        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerSimulator(sol::table& smp) {
    // Besides the ISimulator methods, the composite base supplies containers, and CreateComponent
    // goes through the null-checking helper. Assignments to keys go to simulatorNewIndex; reads of
    // unlisted keys go to objectIndex.
    smp.new_usertype<Smp::ISimulator>(
        "ISimulator", sol::no_constructor,                               //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComposite>(),  //
        "State", sol::readonly_property(&Smp::ISimulator::GetState),     //
        "Publish", &Smp::ISimulator::Publish,                            //
        "Configure", &Smp::ISimulator::Configure,                        //
        "Connect", &Smp::ISimulator::Connect,                            //
        "Run", &Smp::ISimulator::Run,                                    //
        "Hold", &Smp::ISimulator::Hold,                                  //
        "Store", &Smp::ISimulator::Store,                                //
        "Restore", &Smp::ISimulator::Restore,                            //
        "Exit", &Smp::ISimulator::Exit,                                  //
        "Abort", &Smp::ISimulator::Abort,                                //
        "LoadLibrary", &Smp::ISimulator::LoadLibrary,                    //
        "CreateInstance", &Smp::ISimulator::CreateInstance,              //
        "GetTimeKeeper", &Smp::ISimulator::GetTimeKeeper,                //
        "AddService", &Smp::ISimulator::AddService,                      //
        "GetScheduler", &Smp::ISimulator::GetScheduler,                  //
        "GetResolver", &Smp::ISimulator::GetResolver,                    //
        "GetEventManager", &Smp::ISimulator::GetEventManager,            //
        "CreateComponent", &simulatorCreateComponent,                    //
        sol::meta_function::index, &objectIndex,                         //
        sol::meta_function::new_index, &simulatorNewIndex);
}

void Usertypes::registerTimeKeeper(sol::table& smp) {
    // Services are registered with IComponent as a base, so State, fields and the other component
    // methods work on them as well.
    smp.new_usertype<Smp::Services::ITimeKeeper>(
        "ITimeKeeper", sol::no_constructor,                                   //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),       //
        "GetSimulationTime", &Smp::Services::ITimeKeeper::GetSimulationTime,  //
        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerScheduler(sol::table& smp) {
    // The two scheduler methods are bound directly, and sol2 converts their arguments from the Lua
    // values given.
    smp.new_usertype<Smp::Services::IScheduler>(
        "IScheduler", sol::no_constructor,                                             //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),                //
        "AddImmediateEvent", &Smp::Services::IScheduler::AddImmediateEvent,            //
        "AddSimulationTimeEvent", &Smp::Services::IScheduler::AddSimulationTimeEvent,  //
        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerResolver(sol::table& smp) {
    // Both resolver methods are bound directly; the component members come from the IComponent
    // base.
    smp.new_usertype<Smp::Services::IResolver>(
        "IResolver", sol::no_constructor,                                //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),  //
        "ResolveAbsolute", &Smp::Services::IResolver::ResolveAbsolute,   //
        "ResolveRelative", &Smp::Services::IResolver::ResolveRelative,   //
        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerEventManager(sol::table& smp) {
    // Emit and QueryEventId are bound directly on the event manager; the IObject and IComponent
    // members come from the bases.
    smp.new_usertype<Smp::Services::IEventManager>(
        "IEventManager", sol::no_constructor,                            //
        sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),  //
        "Emit", &Smp::Services::IEventManager::Emit,                     //
        "QueryEventId", &Smp::Services::IEventManager::QueryEventId,     //
        sol::meta_function::index, &objectIndex);
}

void Usertypes::registerLuaModel(sol::table& smp) {
    // Unlike the interfaces, the model handles both reads and writes of unlisted keys itself,
    // through getValue and setValue. A script can therefore use the model's values as plain
    // fields. Publish maps to publishFields.
    smp.new_usertype<LuaModel>("LuaModel", sol::no_constructor,                                 //
                               sol::base_classes, sol::bases<Smp::IObject, Smp::IComponent>(),  //
                               "AddEntryPoint", &LuaModel::addEntryPoint,                       //
                               "Publish", &LuaModel::publishFields,                             //
                               sol::meta_function::index, &LuaModel::getValue,                  //
                               sol::meta_function::new_index, &LuaModel::setValue);
}

}  // namespace lua
}  // namespace corvanite
