// The module entry: the base library, the module table and its functions, the usertypes.
#include "LuaApi.h"

#include "SimulatorCreation.h"
#include "Smp/Uuid.h"
#include "Usertypes.h"
#include "support/SolHandlers.h"
#include "tarnkit/Utils.h"

namespace {

Smp::Uuid uuidFromText(Smp::String8 text) {
    return Smp::Uuid(text);
}

Smp::Uuid uuidGenerate(Smp::String8 text) {
    return tarnkit::Utils::GenerateUuid(text);
}

// Builds the module table on the requiring state; sol2 errors leave as exceptions.
int openModule(lua_State* L) {
    luaL_requiref(L, "base", luaopen_base, 1);
    lua_pop(L, 1);
    corvanite::lua::SolHandlers::installExceptionHandler(L);
    sol::state_view lua(L);
    sol::table module = lua.create_table();
    module.set_function("Uuid", &uuidFromText);
    module.set_function("GenerateUuid", &uuidGenerate);
    module.set_function("CreateSimulator", &CreateSimulator);
    sol::table smp = lua.create_table();
    module["Smp"] = smp;
    corvanite::lua::Usertypes::registerAll(smp);
    return sol::stack::push(L, module);
}
}  // namespace

extern "C" {

int luaopen_libcorva_lua(lua_State* L) {
    return sol::detail::static_trampoline<&openModule>(L);
}

int luaopen_corvanite_lua(lua_State* L) {
    return luaopen_libcorva_lua(L);
}

}  // extern "C"
