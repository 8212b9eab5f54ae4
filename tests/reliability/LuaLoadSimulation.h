#pragma once
// The REST test simulation with a Lua model "cycler" added to it, whose entry point "step" the
// scheduler runs every millisecond once the simulation executes.
#include <string>

#include "RestSimulation.h"
#include "Smp/IModel.h"
#include "Smp/Services/IScheduler.h"

namespace reliability {

class LuaLoadSimulation : public resttest::RestSimulation {
  public:
    LuaLoadSimulation() {
        simulator->LoadLibrary(resttest::libraryPath("corvanite_lua").c_str(), Smp::LLF_Default);
        const std::string name = std::string("cycler=") + RELIABILITY_SCRIPTS + "/cycler.lua";
        cycler = resttest::factoryOf(simulator, "corvanite::lua::LuaModel")
                     ->CreateInstance(name.c_str(), "Lua model under load", simulator);
        // Added after Connect: the kernel brings it up to the simulator's phase.
        simulator->AddModel(dynamic_cast<Smp::IModel*>(cycler));
        simulator->GetScheduler()->AddSimulationTimeEvent(entryPoint(cycler, "step"), 0, 1000000,
                                                          -1);
    }

    Smp::IComponent* cycler = nullptr;
};

}  // namespace reliability
