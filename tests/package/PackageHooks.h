#pragma once
// What the test package adds to its generated registration: the two "testpkg::Twin" factories
// (registered after the component classes, the first makes nothing, the second a Leaf) and
// the counts of the kernel's calls to its entry points.
#include "Smp/IFactory.h"
#include "Smp/ISimulator.h"

namespace testpkg {

Smp::IFactory* createNullTwin(Smp::ISimulator* simulator);
Smp::IFactory* createLeafTwin(Smp::ISimulator* simulator);

// Run first by Initialise and by Finalise.
void countInitialise();
void countFinalise();

}  // namespace testpkg
