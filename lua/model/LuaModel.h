#pragma once
#include <memory>
#include <sol/sol.hpp>
#include <string>
#include <vector>

#include "Smp/IEntryPointPublisher.h"
#include "Smp/IPublication.h"
#include "corvanite/kern/IInterruptible.h"
#include "tarnkit/Collection.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/Model.h"

namespace corvanite {
namespace lua {

// An SMP model whose behaviour is a Lua script run in a private Lua state. The component name
// is "name=path/of/script.lua"; the script's global table `model` gives the hooks publish,
// configure and connect, each called with a model object.
class LuaModel : public tarnkit::Model,
                 public virtual Smp::IEntryPointPublisher,
                 public virtual kern::IInterruptible {
  public:
    // An entry point whose Execute calls a Lua function of the model's script with the model
    // object: one protected call, no allocation unless it fails.
    class EntryPoint : public tarnkit::EntryPoint {
      public:
        EntryPoint(Smp::String8 name, Smp::String8 description, LuaModel* owner,
                   const sol::protected_function& function, sol::reference modelObject);
        ~EntryPoint() override;
        void Execute() const override;

      private:
        // The function, with its own reference to the state's message handler.
        sol::protected_function luaFunction;
        sol::reference modelObject;
        LuaModel* owner;
    };

    LuaModel(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~LuaModel() override;

    // The SMP name of a component name: the text before the first "=", else "LuaModel".
    static std::string buildName(Smp::String8 name);

    void publish(Smp::IPublication* receiver) override;
    void configure() override;
    void connect() override;
    // Runs the script's hook of that name, if it has one.
    void call(Smp::String8 name);

    // From any thread: the Lua code running in the model's state, and any run later, raises an
    // error at its next instruction; the failure is logged like any other.
    void Interrupt() noexcept override;

    const Smp::EntryPointCollection* GetEntryPoints() const override;
    Smp::IEntryPoint* GetEntryPoint(Smp::String8 name) const override;

    // Bound to the LuaModel usertype: AddEntryPoint, Publish, and the index and new-index
    // fallbacks.
    void addEntryPoint(Smp::String8 name, Smp::String8 description,
                       sol::protected_function function);
    void publishFields(sol::table fields);
    sol::lua_value getValue(Smp::String8 name, sol::this_state state);
    void setValue(Smp::String8 name, sol::object value);

  private:
    // Releases a table reference when destroyed: declared between the state and the entry
    // points, it lets modelTable go after the entry points and before the state closes.
    class TableRelease {
      public:
        explicit TableRelease(sol::table& table) : table_(table) {}
        TableRelease(const TableRelease&) = delete;
        TableRelease& operator=(const TableRelease&) = delete;
        ~TableRelease() { table_.reset(); }

      private:
        sol::table& table_;
    };

    // The script path of a component name: the text after the first "=", else "".
    static std::string scriptPathOf(Smp::String8 name);
    // The script's global `model`, a table or userdata; else the binding's panic path.
    sol::table readModelTable();
    // Publishes every pair of one sub-table of Publish with its flags.
    void publishFieldsImpl(sol::table table, bool input, bool output, bool state);
    void publishEntry(lua_State* L, Smp::String8 name, int valueIndex, bool input, bool output,
                      bool state);
    Smp::ISimulator* findSimulator() const;
    void logError(const Smp::IObject* sender, const std::string& text) const;

    // Field storage: blocks that never move and live as long as the model. Declared first, so
    // that they outlive the state, whose finalisers may still write the fields.
    std::vector<std::unique_ptr<Smp::Int64[]>> integerBlocks_;
    std::vector<std::unique_ptr<Smp::Float64[]>> floatBlocks_;
    sol::table modelTable;
    sol::state luaState;
    TableRelease modelTableRelease_{modelTable};
    std::string scriptPath;
    // Grows from the script's thread while request threads walk it.
    tarnkit::OwnedCollection<Smp::IEntryPoint> entryPoints;
    Smp::IPublication* publication = nullptr;
};

}  // namespace lua
}  // namespace corvanite
