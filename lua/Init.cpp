// The SMP package registration of the Lua integration library: its one component class,
// LuaModel.
#include "LuaModel.h"
#include "Smp/ISimulator.h"
#include "tarnkit/Package.h"

namespace corvanite {
namespace lua {

namespace {

tarnkit::CreateFactoryFns _createFactoryFns;
tarnkit::Factories _factories;
const tarnkit::Registration<LuaModel> static_add_LuaModel(_createFactoryFns);

}  // namespace

}  // namespace lua
}  // namespace corvanite

extern "C" bool Initialise(Smp::ISimulator* simulator) {
    return tarnkit::initialisePackage(corvanite::lua::_createFactoryFns, corvanite::lua::_factories,
                                      simulator);
}

extern "C" bool Finalise() {
    return tarnkit::finalisePackage(corvanite::lua::_factories);
}
