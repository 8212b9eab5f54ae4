/*
 * The C entry point that creates the simulator on the heap. A null name becomes "simulator" and a
 * null description becomes "".
 */
#include "corvanite/kern/Kernel.h"

#include "Simulator.h"

extern "C" Smp::ISimulator* CreateSimulator(Smp::String8 name, Smp::String8 description,
                                            Smp::IObject* parent) {
    return new corvanite::kern::Simulator(name != nullptr ? name : "simulator",
                                          description != nullptr ? description : "", parent);
}
