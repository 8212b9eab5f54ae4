// The SMP package of the REST service: its factory is registered with every simulator that
// loads the library.
#include "RestService.h"
#include "tarnkit/Package.h"

namespace corvanite {
namespace rest {
namespace {

// Filled at load time, before anything else of the package runs.
tarnkit::CreateFactoryFns _createFactoryFns;
// The factories that Initialise made; deleted by Finalise, or when the library is unloaded.
tarnkit::Factories _factories;
const tarnkit::Registration<RestService> static_add_RestService(_createFactoryFns);

}  // namespace
}  // namespace rest
}  // namespace corvanite

extern "C" bool Initialise(Smp::ISimulator* simulator) {
    return tarnkit::initialisePackage(corvanite::rest::_createFactoryFns,
                                      corvanite::rest::_factories, simulator);
}

extern "C" bool Finalise() {
    return tarnkit::finalisePackage(corvanite::rest::_factories);
}
