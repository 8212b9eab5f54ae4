#pragma once
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "OutputRegistry.h"
#include "OutsideAccessRule.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/EventId.h"
#include "corvanite/kern/IOutsideAccess.h"
#include "tarnkit/Collection.h"
#include "tarnkit/Object.h"

namespace corvanite {
namespace kern {

class EventManager;
class LinkRegistry;
class Logger;
class PackageLibrary;
class Publication;
class Resolver;
class Scheduler;
class SimulatorContainer;
class TimeKeeper;

// The simulator: the containers "Models" and "Services" (the six kernel services first), the
// SMP state machine, the component phases, the packages and factories, and the state file.
// It owns its models and services; a component added past Building is brought up to the
// phase the simulator has reached. Accesses from outside the scheduler's thread follow the
// rule of IOutsideAccess; the state changes to and from Executing, and Store and Restore, hold
// the access lock. Its destruction ends what runs (IInterruptible), stops what reaches it from
// outside (IStoppable), then the scheduler, and only then takes the tree apart.
class Simulator : public tarnkit::Object,
                  public virtual Smp::ISimulator,
                  public virtual IOutsideAccess {
  public:
    Simulator(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Simulator() override;

    // The container of that name.
    Smp::IObject* GetChild(Smp::String8 name) const override;
    const Smp::ContainerCollection* GetContainers() const override { return &containers_; }
    Smp::IContainer* GetContainer(Smp::String8 name) const override;

    void Initialise() override;
    void Publish() override;
    void Configure() override;
    void Connect() override;
    void Run() override;
    void Hold(Smp::Bool immediate) override;
    void Store(Smp::String8 filename) override;
    void Restore(Smp::String8 filename) override;
    void Reconnect(Smp::IComponent* root) override;
    void Exit() override;
    void Abort() override;
    Smp::SimulatorStateKind GetState() const override { return state_.load(); }

    void AddInitEntryPoint(Smp::IEntryPoint* entryPoint) override;
    void AddModel(Smp::IModel* model) override;
    void AddService(Smp::IService* service) override;
    Smp::IService* GetService(Smp::String8 name) const override;
    Smp::Services::ILogger* GetLogger() const override;
    Smp::Services::ITimeKeeper* GetTimeKeeper() const override;
    Smp::Services::IScheduler* GetScheduler() const override;
    Smp::Services::IEventManager* GetEventManager() const override;
    Smp::Services::IResolver* GetResolver() const override;
    Smp::Services::ILinkRegistry* GetLinkRegistry() const override;

    void RegisterFactory(Smp::IFactory* componentFactory) override;
    Smp::IComponent* CreateInstance(const Smp::Uuid& uuid, Smp::String8 name,
                                    Smp::String8 description, Smp::IComposite* parent) override;
    Smp::IFactory* GetFactory(const Smp::Uuid& uuid) const override;
    const Smp::FactoryCollection* GetFactories() const override { return &factories_; }
    void LoadLibrary(Smp::String8 libraryPath, Smp::LibraryLoadingFlag flag) override;

    std::uint64_t Submit(Work work) override;
    bool Withdraw(std::uint64_t ticket) override;
    bool Access(const Work& work, const Interrupted& interrupted) override;

  private:
    // The component phases, in order.
    enum class Phase { None, Published, Configured, Connected };
    using Visit = std::function<void(Smp::IComponent*)>;

    void createServices();
    void requireState(const char* operation,
                      std::initializer_list<Smp::SimulatorStateKind> allowed) const;
    void emit(Smp::Services::EventId event);
    // Runs work in the state `during`, from Standby back to Standby, with its events.
    void standbyStep(Smp::SimulatorStateKind during, Smp::Services::EventId enter,
                     Smp::Services::EventId leave, const std::function<void()>& work);
    // On the scheduler's thread once it has stopped for a hold: the queued outside work, then
    // Standby (or Aborting) and the events.
    void finishHold();
    void interruptAll();
    // Stops every component that reaches the simulator from threads of its own (IStoppable).
    void stopAll();

    void componentAdded(Smp::IComponent* component);
    // Every component of the tree, and the subtree of one component, up to the phase.
    void raiseAll(Phase target, bool configureAgain);
    void raiseTree(Smp::IComponent* root, Phase target);
    void advance(Smp::IComponent* component, Phase step, bool configureAgain);
    void forEachComponent(const Visit& visit) const;
    static void visitTree(Smp::IComponent* root, const Visit& visit);

    void storeFields(Smp::IStorageWriter* writer) const;
    void restoreFields(Smp::IStorageReader* reader) const;
    // The most bytes a state file may hold for the simulation whose image is `imageSize` bytes
    // now: the image with every text field at its longest.
    std::uint64_t stateLimit(std::uint64_t imageSize) const;
    void runInitEntryPoints() const;

    std::atomic<Smp::SimulatorStateKind> state_;
    std::atomic<bool> aborting_{false};  // a hold under way ends in Aborting
    OutsideAccessRule outside_;
    AccessLock& access_;  // the rule's
    Phase phase_ = Phase::None;
    OutputRegistry outputs_;
    std::vector<std::unique_ptr<PackageLibrary>> packages_;
    std::vector<std::unique_ptr<Publication>> publications_;
    tarnkit::Collection<Smp::IFactory> factories_;
    // Any thread may add one while a client initialises the simulator.
    tarnkit::Collection<Smp::IEntryPoint> initEntryPoints_;

    std::unique_ptr<SimulatorContainer> models_;
    std::unique_ptr<SimulatorContainer> services_;
    tarnkit::Collection<Smp::IContainer> containers_;

    // The kernel services, owned by the container "Services".
    Logger* logger_ = nullptr;
    TimeKeeper* timeKeeper_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    EventManager* eventManager_ = nullptr;
    Resolver* resolver_ = nullptr;
    LinkRegistry* linkRegistry_ = nullptr;
};

}  // namespace kern
}  // namespace corvanite
