/*
 * Provides the two Twin factory creators and counters of the Initialise and Finalise calls, which
 * the extern "C" functions return to tests. Both creators pass the simulator, cast to IObject, as
 * the factory's parent, and differ only in whether the factory makes a Leaf.
 */
#include "PackageHooks.h"

#include "TwinFactory.h"

namespace testpkg {

namespace {

int _initialiseCount = 0;
int _finaliseCount = 0;

}  // namespace

Smp::IFactory* createNullTwin(Smp::ISimulator* simulator) {
    return new TwinFactory("TwinNull", dynamic_cast<Smp::IObject*>(simulator), false);
}

Smp::IFactory* createLeafTwin(Smp::ISimulator* simulator) {
    return new TwinFactory("TwinLeaf", dynamic_cast<Smp::IObject*>(simulator), true);
}

void countInitialise() {
    ++_initialiseCount;
}

void countFinalise() {
    ++_finaliseCount;
}

}  // namespace testpkg

// How often the kernel called the two entry points, for tests.
extern "C" int testpkg_initialiseCount() {
    return testpkg::_initialiseCount;
}

extern "C" int testpkg_finaliseCount() {
    return testpkg::_finaliseCount;
}
