// The test package's registration: factories of AllKinds, Leaf, Service and Neither, then the
// two "testpkg::Twin" factories (the first makes nothing, the second a Leaf), then Reserved.
#include "AllKinds.h"
#include "Leaf.h"
#include "Neither.h"
#include "Reserved.h"
#include "Service.h"
#include "TwinFactory.h"
#include "tarnkit/Package.h"

namespace testpkg {

namespace {

tarnkit::CreateFactoryFns _createFactoryFns;
tarnkit::Factories _factories;
int _initialiseCount = 0;
int _finaliseCount = 0;

const tarnkit::Registration<AllKinds> static_add_AllKinds(_createFactoryFns);
const tarnkit::Registration<Leaf> static_add_Leaf(_createFactoryFns);
const tarnkit::Registration<Service> static_add_Service(_createFactoryFns);
const tarnkit::Registration<Neither> static_add_Neither(_createFactoryFns);

Smp::IFactory* createNullTwin(Smp::ISimulator* simulator) {
    return new TwinFactory("TwinNull", dynamic_cast<Smp::IObject*>(simulator), false);
}

Smp::IFactory* createLeafTwin(Smp::ISimulator* simulator) {
    return new TwinFactory("TwinLeaf", dynamic_cast<Smp::IObject*>(simulator), true);
}

struct TwinRegistration {
    explicit TwinRegistration(tarnkit::CreateFactoryFns& createFactoryFns) {
        createFactoryFns.push_back(&createNullTwin);
        createFactoryFns.push_back(&createLeafTwin);
    }
};
const TwinRegistration static_add_Twins(_createFactoryFns);
const tarnkit::Registration<Reserved> static_add_Reserved(_createFactoryFns);

}  // namespace

}  // namespace testpkg

extern "C" bool Initialise(Smp::ISimulator* simulator) {
    ++testpkg::_initialiseCount;
    return tarnkit::initialisePackage(testpkg::_createFactoryFns, testpkg::_factories, simulator);
}

extern "C" bool Finalise() {
    ++testpkg::_finaliseCount;
    return tarnkit::finalisePackage(testpkg::_factories);
}

// How often the kernel called the two entry points, for tests.
extern "C" int testpkg_initialiseCount() {
    return testpkg::_initialiseCount;
}

extern "C" int testpkg_finaliseCount() {
    return testpkg::_finaliseCount;
}
