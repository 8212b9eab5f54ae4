#pragma once
#include <sol/sol.hpp>

namespace corvanite {
namespace lua {

// The SMP usertypes of the Lua module, registered into its table `Smp`: each usertype's keys,
// bases and fallbacks, one function per usertype, in the order the module registers them; once
// per Lua state.
class Usertypes {
  public:
    static void registerAll(sol::table& smp);

  private:
    static void registerEach(sol::table& smp);
    static void registerObject(sol::table& smp);
    static void registerEntryPoint(sol::table& smp);
    static void registerComponent(sol::table& smp);
    static void registerField(sol::table& smp);
    static void registerOutputField(sol::table& smp);
    static void registerSimulator(sol::table& smp);
    static void registerTimeKeeper(sol::table& smp);
    static void registerScheduler(sol::table& smp);
    static void registerResolver(sol::table& smp);
    static void registerEventManager(sol::table& smp);
    static void registerLuaModel(sol::table& smp);
};

}  // namespace lua
}  // namespace corvanite
