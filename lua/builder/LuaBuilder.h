#pragma once
#include <functional>
#include <memory>
#include <sol/sol.hpp>
#include <string>

#include "EntryReader.h"
#include "Smp/IComposite.h"
#include "Smp/ISimulator.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace lua {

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
    // The simulator, the Lua state of the kept table, and the logger for schedule lines; each
    // throws std::runtime_error when the builder lacks what it needs.
    Smp::ISimulator* requireSimulator() const;
    lua_State* tableState() const;
    Smp::Services::ILogger* phaseLogger() const;
    // Runs one step's reads of the kept simulation table; the table's stack is restored after.
    void readTable(const std::function<void(Smp::ISimulator& simulator, EntryValue& table)>& read);

    Smp::ISimulator* simulator;
    sol::table configurationTable;
    // False once the Lua state of the table is closed; the reference is then left alone.
    std::shared_ptr<bool> tableStateOpen_;
};

}  // namespace lua
}  // namespace corvanite
