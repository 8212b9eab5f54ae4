/*
 * Drives a loaded kernel through one whole simulation. It makes models, a nested child and a
 * service from the test package, publishes, configures and connects them, and wires an output to
 * an input. It then schedules two cyclic events, posts immediate events from a second thread,
 * holds, stores state to a temporary file, changes values and restores them. Reads taken while
 * running go through IOutsideAccess::Access, so they fall between events.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "KernelFixture.h"
#include "Smp/IOutputField.h"
#include "corvanite/kern/IOutsideAccess.h"

namespace kerntest {
namespace {

using EndToEndTest = KernelFixture;
using Kind = Smp::PrimitiveTypeKind;
// One millisecond, counted in nanoseconds.
constexpr Smp::Duration _ms = 1000000;

// The road of a simulation: package, components, phases, cyclic and immediate events from
// another thread, hold, store and restore.
TEST_F(EndToEndTest, RunsASimulationFromPackageToRestore) {
    const std::string file = ::testing::TempDir() + "kern_end_to_end.bin";
    loadPackage();
    Smp::IModel* m1 = addModel("testpkg::AllKinds", "m1");
    addModel("testpkg::Leaf", "leaf");
    m1->AddChild("children", create("testpkg::Twin", "twin", dynamic_cast<Smp::IComposite*>(m1)));
    simulator_->AddService(dynamic_cast<Smp::IService*>(create("testpkg::Service", "svc")));
    simulator_->Publish();
    simulator_->Configure();
    simulator_->Connect();
    dynamic_cast<Smp::IOutputField*>(field("/Models/m1/outInt32"))
        ->Connect(field("/Models/leaf/value"));

    auto* scheduler = simulator_->GetScheduler();
    // Period 1 ms with 9 repeats, so ten runs; FieldTest shows one step taking int32 from 32 to
    // 33, so ten steps give 42.
    scheduler->AddSimulationTimeEvent(entryPoint("/Models/m1/step"), 0, _ms, 9);
    // A repeat count of -1 keeps the tick running until the hold, so ticks is only known to be
    // positive.
    scheduler->AddSimulationTimeEvent(entryPoint("/Models/m1/children/twin/tick"), 0, _ms, -1);
    std::atomic<int> posted{0};
    FunctionEntryPoint count("count", [&] { ++posted; });
    auto* access = dynamic_cast<corvanite::kern::IOutsideAccess*>(simulator_.get());
    ASSERT_NE(access, nullptr);
    // Read between events: the ten steps have run.
    auto stepsDone = [&] {
        Smp::Int32 int32 = 0;
        access->Access([&] { int32 = value("/Models/m1/int32").value.int32Value; }, nullptr);
        return int32 == 42;
    };
    simulator_->Run();
    // Posts 20 immediate events while the simulator runs; each one raises the atomic posted.
    std::thread poster([&] {
        for (int i = 0; i < 20; ++i) {
            scheduler->AddImmediateEvent(&count);
        }
    });
    poster.join();
    ASSERT_TRUE(waitFor([&] { return posted == 20 && stepsDone(); }));
    // Hold(true) leaves the simulator in Standby, where plain field reads and Store are used.
    simulator_->Hold(true);
    EXPECT_EQ(simulator_->GetState(), Smp::SimulatorStateKind::SSK_Standby);
    EXPECT_EQ(value("/Models/m1/int32").value.int32Value, 42);
    EXPECT_EQ(value("/Models/leaf/value").value.int32Value, 42);  // flowed from m1
    const Smp::Int32 ticks = value("/Models/m1/children/twin/value").value.int32Value;
    EXPECT_GT(ticks, 0);

    simulator_->Store(file.c_str());
    m1->SetSimpleValue("int32", Smp::AnySimple(Kind::PTK_Int32, 0));
    dynamic_cast<Smp::IComponent*>(simulator_->GetService("svc"))
        ->SetSimpleValue("gain", Smp::AnySimple(Kind::PTK_Float64, 3.0));
    simulator_->Restore(file.c_str());
    EXPECT_EQ(value("/Models/m1/int32").value.int32Value, 42);
    // The restored gain is 1.0, so the 3.0 set after Store did not survive the restore.
    EXPECT_EQ(value("/Services/svc/gain").value.float64Value, 1.0);
    EXPECT_EQ(value("/Models/m1/children/twin/value").value.int32Value, ticks);
    std::remove(file.c_str());
}

}  // namespace
}  // namespace kerntest
