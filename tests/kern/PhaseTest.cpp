/*
 * Checks how the simulator moves components through its phases. Publish and Connect must reach
 * models, services, children held in a model's own container, and the scheduler. Configure reruns
 * a model's configure hook, and components added after a phase are brought up to it at once. Null
 * components are refused, and init entry points run on Connect and on each Initialise, including
 * while another thread adds more. CountingModel is a tarnkit Model that only counts its configure
 * calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KernelFixture.h"
#include "tarnkit/Model.h"

namespace kerntest {
namespace {

using Component = Smp::ComponentStateKind;

// Counts its configure hook.
class CountingModel : public tarnkit::Model {
  public:
    explicit CountingModel(const char* name) : Model(name, "", nullptr) {}
    void configure() override { ++configured; }
    int configured = 0;
};

using PhaseTest = KernelFixture;

TEST_F(PhaseTest, PhasesWalkModelsServicesAndChildren) {
    loadPackage();
    Smp::IModel* m1 = addModel("testpkg::AllKinds", "m1");
    Smp::IComponent* child = create("testpkg::Leaf", "c1", dynamic_cast<Smp::IComposite*>(m1));
    // The child is created with m1 as its parent and then placed in m1's "children" container,
    // which is how the phases reach it.
    m1->AddChild("children", child);
    auto* service = dynamic_cast<Smp::IService*>(create("testpkg::Service", "s1"));
    simulator_->AddService(service);

    simulator_->Publish();
    for (Smp::IComponent* c :
         {static_cast<Smp::IComponent*>(m1), child, static_cast<Smp::IComponent*>(service)}) {
        EXPECT_EQ(c->GetState(), Component::CSK_Publishing) << c->GetName();
    }
    // Publishing the service also published its "gain" field.
    EXPECT_NE(service->GetField("gain"), nullptr);
    simulator_->Connect();
    for (Smp::IComponent* c :
         {static_cast<Smp::IComponent*>(m1), child, static_cast<Smp::IComponent*>(service)}) {
        EXPECT_EQ(c->GetState(), Component::CSK_Connected) << c->GetName();
    }
    EXPECT_EQ(simulator_->GetScheduler()->GetState(), Component::CSK_Connected);
}

TEST_F(PhaseTest, ConfigureRunsAgainForConfiguredComponents) {
    auto* model = new CountingModel("counting");
    simulator_->AddModel(model);
    simulator_->Configure();
    // Each call to Configure runs configure again, so two calls count 2; the later Connect does
    // not run it a third time.
    simulator_->Configure();
    EXPECT_EQ(model->configured, 2);
    simulator_->Connect();
    EXPECT_EQ(model->configured, 2);
}

TEST_F(PhaseTest, LateComponentsAreBroughtUpToThePhase) {
    loadPackage();
    simulator_->Publish();
    Smp::IModel* published = addModel("testpkg::Leaf", "published");
    // A model added after Publish is published as it is added.
    EXPECT_EQ(published->GetState(), Component::CSK_Publishing);
    simulator_->Configure();
    EXPECT_EQ(published->GetState(), Component::CSK_Configured);
    Smp::IModel* configured = addModel("testpkg::Leaf", "configured");
    EXPECT_EQ(configured->GetState(), Component::CSK_Configured);
    simulator_->Connect();
    Smp::IModel* connected = addModel("testpkg::AllKinds", "connected");
    EXPECT_EQ(connected->GetState(), Component::CSK_Connected);
    auto* service = dynamic_cast<Smp::IService*>(create("testpkg::Service", "late"));
    simulator_->AddService(service);
    EXPECT_EQ(service->GetState(), Component::CSK_Connected);
    EXPECT_NE(field("/Models/connected/int32"), nullptr);

    // A child added to a component's own container catches up when the simulator runs.
    Smp::IComponent* child =
        create("testpkg::Leaf", "child", dynamic_cast<Smp::IComposite*>(connected));
    connected->AddChild("others", child);
    simulator_->Run();
    // Hold(true) stops execution before the child is checked.
    simulator_->Hold(true);
    EXPECT_EQ(child->GetState(), Component::CSK_Connected);
    EXPECT_NE(field("/Models/connected/others/child/value"), nullptr);
}

TEST_F(PhaseTest, SimulatorRejectsNullComponents) {
    EXPECT_THROW(simulator_->AddModel(nullptr), std::invalid_argument);
    EXPECT_THROW(simulator_->AddService(nullptr), std::invalid_argument);
    EXPECT_THROW(simulator_->RegisterFactory(nullptr), std::invalid_argument);
    EXPECT_THROW(simulator_->AddInitEntryPoint(nullptr), std::invalid_argument);
}

TEST_F(PhaseTest, InitEntryPointsRunWhenInitialising) {
    int runs = 0;
    FunctionEntryPoint init("init", [&] { ++runs; });
    simulator_->AddInitEntryPoint(&init);
    // Connect runs the init entry points once on its own, before any explicit Initialise.
    simulator_->Connect();
    EXPECT_EQ(runs, 1);
    simulator_->Initialise();
    EXPECT_EQ(runs, 2);
}

// A thread of a model's own adds init entry points while a client initialises the simulator
// again and again (seen by ThreadSanitizer): each Initialise runs those added before it began,
// and the last one runs them all.
TEST_F(PhaseTest, InitEntryPointsAddedWhileInitialising) {
    constexpr int added = 2000;
    std::atomic<int> runs{0};
    // All entry points are built before the adder thread starts, so the vector is never changed
    // while that thread reads it; each one keeps a fixed heap address for the whole test.
    std::vector<std::unique_ptr<FunctionEntryPoint>> inits;
    for (int i = 0; i < added; ++i) {
        inits.push_back(std::make_unique<FunctionEntryPoint>("init", [&runs] { ++runs; }));
    }
    simulator_->Connect();
    std::atomic<int> addedSoFar{0};
    std::thread adder([&] {
        for (const auto& init : inits) {
            simulator_->AddInitEntryPoint(init.get());
            ++addedSoFar;
        }
    });
    while (addedSoFar < added) {
        // before is read ahead of Initialise, so each entry point it counts was added before the
        // call began and must run in it. runs - runsBefore is how many ran across the call, which
        // may exceed before as more entry points arrive meanwhile.
        const int before = addedSoFar;
        const int runsBefore = runs;
        simulator_->Initialise();
        EXPECT_GE(runs - runsBefore, before);
    }
    adder.join();
    // Reset, so that the final Initialise, after all 2000 are added, must run each of them exactly
    // once.
    runs = 0;
    simulator_->Initialise();
    EXPECT_EQ(runs, added);
}

}  // namespace
}  // namespace kerntest
