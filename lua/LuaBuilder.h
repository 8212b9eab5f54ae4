#pragma once
#include <memory>
#include <sol/sol.hpp>
#include <string>
#include <vector>

#include "Smp/IComposite.h"
#include "Smp/ISimulator.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace lua {

// Simple value of the kind from a Lua value, for the initial values of the simulation table.
// Agrees with the binding's ::anyFromLua except for UInt64 (an SMP object gives its address)
// and for kind None and kinds above String8 (an empty value, no error).
Smp::AnySimple anyFromLua(Smp::PrimitiveTypeKind kind, const sol::object& value);

// The service that assembles a simulation from the simulation table of a Lua script: it loads
// the packages and creates the components at once, sets initial field values in the Configure
// phase, and connects fields, links components and schedules entry points in the Connect phase.
class LuaBuilder : public tarnkit::Service {
  public:
    LuaBuilder(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~LuaBuilder() override;

    // Keeps the table (not a copy), loads `libraries`, creates `components`.
    void setConfiguration(const sol::table& table);
    // Creates the children that the entry lists in the containers of the composite.
    void addSubComponents(Smp::IComposite* composite, const sol::table& entry);

    // A component by factory type name, added to the simulator as a service or a model.
    static Smp::IComponent* simulatorCreateComponent(Smp::ISimulator* simulator, Smp::String8 type,
                                                     Smp::String8 name, Smp::String8 description);
    // A component by factory type name, added to the named container of the parent.
    static Smp::IComponent* componentCreateComponent(Smp::ISimulator* simulator,
                                                     Smp::IComposite* parent, Smp::String8 type,
                                                     Smp::String8 container, Smp::String8 name,
                                                     Smp::String8 description);

    void publish(Smp::IPublication* receiver) override;
    void configure() override;
    void connect() override;

    // Connects the objects at paths a and b: a field connection (a is the output side unless
    // reversed), else a component link from a to b.
    void connect(Smp::String8 a, Smp::String8 b, bool reversed);

  private:
    // Writes the initial values of the entry into the object found for the entry's name (null:
    // none, which is logged).
    void initComponents(Smp::IObject* object, const std::string& entryName, sol::table entry);

    // The simulator, the Lua state of the kept table, and the logger for schedule lines; each
    // throws std::runtime_error when the builder lacks what it needs.
    Smp::ISimulator* requireSimulator() const;
    lua_State* tableState() const;
    Smp::Services::ILogger* phaseLogger() const;
    // Creates the children listed in the containers of the entry at `entry` on L's stack.
    void addChildren(lua_State* L, Smp::IComposite* composite, int entry);
    // Schedules the entry point of one `schedule` pair (stack positions of key and entry).
    void scheduleEntry(lua_State* L, int key, int entry, Smp::Services::IScheduler* scheduler,
                       Smp::Services::IResolver* resolver,
                       Smp::Services::IEventManager* eventManager,
                       std::vector<Smp::Services::EventId>& scheduled);

    Smp::ISimulator* simulator;
    sol::table configurationTable;
    // False once the Lua state of the table is closed; the reference is then left alone.
    std::shared_ptr<bool> tableStateOpen;
};

}  // namespace lua
}  // namespace corvanite
