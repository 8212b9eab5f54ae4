/*
 * Runs the simulator's life cycle: it owns the model and service containers and the built-in
 * services, and moves the state from Building through Connecting and Initialising to Standby,
 * Executing and the standby steps, emitting leave and enter events around the changes. Components
 * are raised phase by phase (publish, configure, connect) by walking every container tree, and a
 * component added later is raised to the phase reached so far. Work from other threads goes
 * through outside_, whose queue the scheduler's thread runs between events and whose access lock
 * serialises the state-changing calls. Store and Restore write and read every field in the same
 * walk order.
 */
#include "Simulator.h"

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "ByteReader.h"
#include "ByteWriter.h"
#include "EntryPointRunner.h"
#include "EventManager.h"
#include "ExtendedScheduler.h"
#include "LinkRegistry.h"
#include "Logger.h"
#include "PackageLibrary.h"
#include "Publication.h"
#include "Resolver.h"
#include "Scheduler.h"
#include "SimulatorContainer.h"
#include "StateFile.h"
#include "TextField.h"
#include "TimeKeeper.h"
#include "corvanite/kern/IInterruptible.h"
#include "corvanite/kern/IStoppable.h"

namespace corvanite {
namespace kern {

namespace {

using State = Smp::SimulatorStateKind;
using Events = Smp::Services::IEventManager;

#ifdef CORVANITE_KERN_PLAIN
using KernelScheduler = Scheduler;
#else
using KernelScheduler = ExtendedScheduler;
#endif

// The longest text that a state file may give one text field.
constexpr std::uint64_t _stateTextLimit = 16u << 20;

// Constructing a std::string from a null pointer is not allowed, so a null C string becomes empty
// text here.
std::string textOf(Smp::String8 text) {
    return text != nullptr ? text : "";
}

}  // namespace

// The outside-work queue gets four callbacks: whether the simulation executes, how to wake the
// scheduler, whether the caller is on the scheduler's thread, and how to log a failure. They read
// scheduler_ and logger_, which are set only when createServices runs at the end of the body.
Simulator::Simulator(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Object(name, description, parent, false),
      state_(State::SSK_Building),
      outside_({[this] { return state_.load() == State::SSK_Executing; },
                [this] { scheduler_->wake(); }, [this] { return scheduler_->onItsThread(); },
                [this](const char* what) {
                    const std::string message = std::string("Outside work failed: ") + what;
                    logger_->Log(this, message.c_str(), Smp::Services::ILogger::LMK_Error);
                }}),
      access_(outside_.accessLock()) {
    // Both containers call this for each component added, so a late component is brought up to the
    // current phase.
    auto added = [this](Smp::IComponent* component) { componentAdded(component); };
    models_ = std::make_unique<SimulatorContainer>(SMP_SimulatorModels, "The simulator's models",
                                                   this, added);
    services_ = std::make_unique<SimulatorContainer>(SMP_SimulatorServices,
                                                     "The simulator's services", this, added);
    containers_.append(models_.get());
    containers_.append(services_.get());
    createServices();
}

void Simulator::createServices() {
    auto clock = std::make_unique<TimeKeeper>("TimeKeeper",
                                              "Simulation, epoch, mission and zulu time", this);
    auto log = std::make_unique<Logger>("Logger", "Log messages on standard output", this, *clock);
    auto events =
        std::make_unique<EventManager>("EventManager", "Events and their subscribers", this, *log);
    // afterEvent pushes published outputs, posted runs queued outside work between events, and
    // stopped finishes the hold on the scheduler's thread.
    Scheduler::Hooks hooks{[this] { outputs_.pushAll(); }, [this] { outside_.runQueued(); },
                           [this] { finishHold(); }};
    auto schedule = std::make_unique<KernelScheduler>(
        "Scheduler", "Immediate and simulation-time events", this, *clock, *log, std::move(hooks));
    // Each emitted event reaches the scheduler, which starts or cancels the records waiting on it.
    events->setListener(
        [sched = schedule.get()](Smp::Services::EventId event) { sched->eventEmitted(event); });
    // Raw pointers are kept before the unique_ptrs release their objects into the services
    // container.
    logger_ = log.get();
    timeKeeper_ = clock.get();
    scheduler_ = schedule.get();
    eventManager_ = events.get();
    resolver_ = new Resolver("Resolver", "Objects by path", this, *this);
    services_->AddComponent(log.release());
    services_->AddComponent(clock.release());
    services_->AddComponent(schedule.release());
    services_->AddComponent(events.release());
    services_->AddComponent(resolver_);
    linkRegistry_ = new LinkRegistry("LinkRegistry", "Links between components", this);
    services_->AddComponent(linkRegistry_);
}

Simulator::~Simulator() {
    // Code still running on the scheduler's thread is told to end before it is waited for.
    interruptAll();
    // Nothing from outside reaches the simulator once the tree goes: servers and their command
    // threads stop first, then the scheduler, and outside work still queued is dropped.
    stopAll();
    scheduler_->shutdown();
    outside_.stop();
    // Services first, the last added first, then the models.
    services_.reset();
    models_.reset();
    // Packages are released in reverse load order once both containers are gone, then destroyed
    // from the back, so a library goes before those loaded earlier.
    for (auto package = packages_.rbegin(); package != packages_.rend(); ++package) {
        (*package)->release();
    }
    while (!packages_.empty()) {
        packages_.pop_back();
    }
}

Smp::IObject* Simulator::GetChild(Smp::String8 name) const {
    return GetContainer(name);
}

Smp::IContainer* Simulator::GetContainer(Smp::String8 name) const {
    // A null name yields null without consulting the container list.
    return name != nullptr ? containers_.at(name) : nullptr;
}

// Throws when the current state is not listed; for example Run while Building fails with
// "Simulator cannot run in state" followed by the state's name.
void Simulator::requireState(const char* operation, std::initializer_list<State> allowed) const {
    const State current = state_.load();
    for (State kind : allowed) {
        if (kind == current) {
            return;
        }
    }
    throw std::runtime_error(std::string("Simulator cannot ") + operation + " in state " +
                             Smp::toString(current));
}

void Simulator::emit(Smp::Services::EventId event) {
    // A negative identifier means no event, as Reconnect passes -1 for both.
    if (event >= 0) {
        eventManager_->Emit(event, true);
    }
}

// Leaves Standby for `during`, runs the work, and always returns to Standby with its leave and
// enter events, even when the work threw; the failure is rethrown only after the state is Standby
// again. Every caller shown already holds access_, so the same thread takes it a second time here.
void Simulator::standbyStep(State during, Smp::Services::EventId enter,
                            Smp::Services::EventId leave, const std::function<void()>& work) {
    std::lock_guard<AccessLock> lock(access_);
    emit(Events::SMP_LeaveStandbyId);
    state_ = during;
    emit(enter);
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    emit(leave);
    state_ = State::SSK_Standby;
    emit(Events::SMP_EnterStandbyId);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void Simulator::Publish() {
    requireState("publish", {State::SSK_Building});
    // The phase only ever rises; a second Publish publishes just the components still Created.
    if (phase_ < Phase::Published) {
        phase_ = Phase::Published;
    }
    raiseAll(Phase::Published, false);
}

void Simulator::Configure() {
    requireState("configure", {State::SSK_Building});
    if (phase_ < Phase::Configured) {
        phase_ = Phase::Configured;
    }
    // With configureAgain set, components already Configured are configured once more, so
    // Configure may be repeated while Building.
    raiseAll(Phase::Configured, true);
}

void Simulator::Connect() {
    requireState("connect", {State::SSK_Building});
    // Kept so that a failed connection restores the phase the simulation had before.
    const Phase before = phase_;
    state_ = State::SSK_Connecting;
    phase_ = Phase::Connected;
    try {
        raiseAll(Phase::Connected, false);
    } catch (...) {
        // Back to Building, so that the simulation can be mended and connected again.
        phase_ = before;
        state_ = State::SSK_Building;
        throw;
    }
    emit(Events::SMP_LeaveConnectingId);
    state_ = State::SSK_Initialising;
    emit(Events::SMP_EnterInitialisingId);
    // Init entry points run in the order they were added, after every component has connected.
    runInitEntryPoints();
    emit(Events::SMP_LeaveInitialisingId);
    state_ = State::SSK_Standby;
    emit(Events::SMP_EnterStandbyId);
}

void Simulator::Initialise() {
    std::lock_guard<AccessLock> lock(access_);
    requireState("initialise", {State::SSK_Standby});
    standbyStep(State::SSK_Initialising, Events::SMP_EnterInitialisingId,
                Events::SMP_LeaveInitialisingId, [this] { runInitEntryPoints(); });
}

void Simulator::Run() {
    std::lock_guard<AccessLock> lock(access_);
    requireState("run", {State::SSK_Standby});
    // raiseAll runs before any state change, so a component that fails to come up leaves the
    // simulator in Standby.
    raiseAll(phase_, false);  // children added to components' own containers meanwhile
    emit(Events::SMP_LeaveStandbyId);
    state_ = State::SSK_Executing;
    // The clock starts before the scheduler, whose simulation-time events are due by this clock.
    timeKeeper_->start();
    // Subscribers learn that the simulation executes before the first event runs.
    emit(Events::SMP_EnterExecutingId);
    scheduler_->start();
}

// The access lock is held only for the state check: hold() waits for the stopped hook, which takes
// access_ in finishHold on the scheduler's thread, so keeping it across hold() from another thread
// would never end.
void Simulator::Hold(Smp::Bool) {
    {
        std::lock_guard<AccessLock> lock(access_);  // a Run under way has started the scheduler
        requireState("hold", {State::SSK_Executing});
    }
    // From an event, the hold is finished on this thread when the event has returned.
    scheduler_->hold();
}

void Simulator::finishHold() {
    // Frozen before waiting for the lock, so simulation time stops where the events stopped.
    timeKeeper_->freeze();
    std::lock_guard<AccessLock> lock(access_);
    // Queued outside work still runs while the state is Executing, before subscribers learn it has
    // left.
    outside_.runQueued();
    // Set by Abort before it asks for the hold, so the same hold ends in Aborting instead of
    // Standby.
    const bool abort = aborting_.load();
    state_ = abort ? State::SSK_Aborting : State::SSK_Standby;
    emit(Events::SMP_LeaveExecutingId);
    emit(abort ? Events::SMP_EnterAbortingId : Events::SMP_EnterStandbyId);
}

void Simulator::Store(Smp::String8 filename) {
    std::lock_guard<AccessLock> lock(access_);
    requireState("store", {State::SSK_Standby});
    const std::string fileName = textOf(filename);
    standbyStep(State::SSK_Storing, Events::SMP_EnterStoringId, Events::SMP_LeaveStoringId,
                [this, &fileName] {
                    ByteWriter writer(fileName);
                    // Fields are written in the forEachComponent walk order, which Restore must
                    // read back in.
                    storeFields(&writer);
                    StateFile::write(fileName, writer.bytes());
                });
}

void Simulator::Restore(Smp::String8 filename) {
    std::lock_guard<AccessLock> lock(access_);
    requireState("restore", {State::SSK_Standby});
    const std::string fileName = textOf(filename);
    standbyStep(State::SSK_Restoring, Events::SMP_EnterRestoringId, Events::SMP_LeaveRestoringId,
                [this, &fileName] {
                    // The current values are captured first, both to undo a failed restore and to
                    // size the file limit.
                    ByteWriter before;
                    storeFields(&before);
                    const std::vector<char> bytes =
                        StateFile::read(fileName, stateLimit(before.bytes().size()));
                    ByteReader reader(bytes, fileName);
                    try {
                        restoreFields(&reader);
                        // Bytes left over mean the file holds more fields than the simulation, so
                        // it is treated as a mismatch.
                        if (reader.remaining() != 0) {
                            throw std::runtime_error(std::to_string(reader.remaining()) +
                                                     " bytes left over");
                        }
                    } catch (const std::exception& e) {
                        // Give every field its value back before reporting.
                        ByteReader undo(before.bytes());
                        restoreFields(&undo);
                        throw std::runtime_error("State file " + fileName +
                                                 " does not fit the simulation: " + e.what());
                    }
                });
}

void Simulator::Reconnect(Smp::IComponent* root) {
    std::lock_guard<AccessLock> lock(access_);
    requireState("reconnect", {State::SSK_Standby});
    // The subtree under root is raised first, then the whole simulation, to reach components added
    // elsewhere meanwhile.
    standbyStep(State::SSK_Reconnecting, -1, -1, [this, root] {
        if (root != nullptr) {
            raiseTree(root, phase_);
        }
        raiseAll(phase_, false);
    });
}

void Simulator::Exit() {
    std::lock_guard<AccessLock> lock(access_);
    // Only Building or Standby may exit; the state stays Exiting and no leave event is emitted.
    requireState("exit", {State::SSK_Building, State::SSK_Standby});
    state_ = State::SSK_Exiting;
    emit(Events::SMP_EnterExitingId);
}

void Simulator::Abort() {
    // Set before the hold is requested, so finishHold sees it and ends in Aborting.
    aborting_ = true;
    if (state_.load() == State::SSK_Executing) {
        scheduler_->hold();  // the hold ends in Aborting
        // On the scheduler's thread the hold completes only after the current event returns, and
        // finishHold then enters Aborting itself.
        if (scheduler_->onItsThread()) {
            return;
        }
    }
    std::lock_guard<AccessLock> lock(access_);
    // From another thread the hold has already finished in Aborting, so the enter event is not
    // emitted a second time; outside Executing the state is set here directly, from any state.
    if (state_.load() != State::SSK_Aborting) {
        state_ = State::SSK_Aborting;
        emit(Events::SMP_EnterAbortingId);
    }
}

void Simulator::AddInitEntryPoint(Smp::IEntryPoint* entryPoint) {
    if (entryPoint == nullptr) {
        throw std::invalid_argument("Simulator cannot add a null init entry point");
    }
    initEntryPoints_.append(entryPoint);
}

void Simulator::AddModel(Smp::IModel* model) {
    if (model == nullptr) {
        throw std::invalid_argument("Simulator cannot add a null model");
    }
    models_->AddComponent(model);
}

void Simulator::AddService(Smp::IService* service) {
    if (service == nullptr) {
        throw std::invalid_argument("Simulator cannot add a null service");
    }
    services_->AddComponent(service);
}

Smp::IService* Simulator::GetService(Smp::String8 name) const {
    return dynamic_cast<Smp::IService*>(services_->GetComponent(name));
}

Smp::Services::ILogger* Simulator::GetLogger() const {
    return logger_;
}

Smp::Services::ITimeKeeper* Simulator::GetTimeKeeper() const {
    return timeKeeper_;
}

Smp::Services::IScheduler* Simulator::GetScheduler() const {
    return scheduler_;
}

Smp::Services::IEventManager* Simulator::GetEventManager() const {
    return eventManager_;
}

Smp::Services::IResolver* Simulator::GetResolver() const {
    return resolver_;
}

Smp::Services::ILinkRegistry* Simulator::GetLinkRegistry() const {
    return linkRegistry_;
}

void Simulator::RegisterFactory(Smp::IFactory* componentFactory) {
    if (componentFactory == nullptr) {
        throw std::invalid_argument("Simulator cannot register a null factory");
    }
    factories_.append(componentFactory);
}

Smp::IComponent* Simulator::CreateInstance(const Smp::Uuid& uuid, Smp::String8 name,
                                           Smp::String8 description, Smp::IComposite* parent) {
    Smp::IFactory* factory = GetFactory(uuid);
    return factory != nullptr ? factory->CreateInstance(name, description, parent) : nullptr;
}

Smp::IFactory* Simulator::GetFactory(const Smp::Uuid& uuid) const {
    for (Smp::IFactory* factory : factories_) {
        if (factory->GetUuid() == uuid) {
            return factory;
        }
    }
    return nullptr;
}

void Simulator::LoadLibrary(Smp::String8 libraryPath, Smp::LibraryLoadingFlag) {
    if (libraryPath == nullptr) {
        throw std::invalid_argument("Simulator cannot load a library without a path");
    }
    // Kept before Initialise runs: what it registers stays usable even when it fails.
    packages_.push_back(std::make_unique<PackageLibrary>(libraryPath));
    packages_.back()->initialise(this);
}

std::uint64_t Simulator::Submit(Work work) {
    // Submit, Withdraw and Access pass straight to the outside-work queue, which decides when the
    // work runs.
    return outside_.submit(std::move(work));
}

bool Simulator::Withdraw(std::uint64_t ticket) {
    return outside_.withdraw(ticket);
}

bool Simulator::Access(const Work& work, const Interrupted& interrupted) {
    return outside_.access(work, interrupted);
}

void Simulator::interruptAll() {
    forEachComponent([](Smp::IComponent* component) {
        // Only components that implement the optional interface are told; others are passed over.
        if (auto* interruptible = dynamic_cast<IInterruptible*>(component)) {
            interruptible->Interrupt();
        }
    });
}

void Simulator::stopAll() {
    forEachComponent([](Smp::IComponent* component) {
        if (auto* stoppable = dynamic_cast<IStoppable*>(component)) {
            stoppable->Stop();
        }
    });
}

// Under the access lock, like Run's walk that may meet the new component too: each component
// is brought up once, by one thread at a time.
void Simulator::componentAdded(Smp::IComponent* component) {
    std::lock_guard<AccessLock> lock(access_);
    raiseTree(component, phase_);
}

void Simulator::raiseAll(Phase target, bool configureAgain) {
    // Each step covers every component before the next begins, so all are published before any is
    // configured; a target of Configured runs the Published and Configured passes only.
    for (Phase step : {Phase::Published, Phase::Configured, Phase::Connected}) {
        if (step <= target) {
            forEachComponent([&](Smp::IComponent* c) { advance(c, step, configureAgain); });
        }
    }
}

void Simulator::raiseTree(Smp::IComponent* root, Phase target) {
    for (Phase step : {Phase::Published, Phase::Configured, Phase::Connected}) {
        if (step <= target) {
            visitTree(root, [&](Smp::IComponent* c) { advance(c, step, false); });
        }
    }
}

void Simulator::advance(Smp::IComponent* component, Phase step, bool configureAgain) {
    using Kind = Smp::ComponentStateKind;
    // Chosen by the component's own state, so a component already past a step is skipped and
    // repeated raises do nothing.
    const Kind current = component->GetState();
    if (step == Phase::Published && current == Kind::CSK_Created) {
        // The publication is kept for the simulator's lifetime and shares outputs_, which
        // afterEvent pushes after each event.
        publications_.push_back(std::make_unique<Publication>(component, outputs_));
        component->Publish(publications_.back().get());
    } else if (step == Phase::Configured && (current == Kind::CSK_Publishing ||
                                             (configureAgain && current == Kind::CSK_Configured))) {
        component->Configure(logger_, linkRegistry_);
    } else if (step == Phase::Connected && current == Kind::CSK_Configured) {
        component->Connect(this);
    }
}

void Simulator::forEachComponent(const Visit& visit) const {
    // Models are walked before services, and that order fixes the field order in state files.
    for (const SimulatorContainer* container : {models_.get(), services_.get()}) {
        // By index: a hook may add components while the walk goes on.
        for (std::size_t i = 0; i < container->GetComponents()->size(); ++i) {
            visitTree(container->GetComponents()->at(i), visit);
        }
    }
}

// A null element (a collection read past a removal) has nothing to visit.
void Simulator::visitTree(Smp::IComponent* root, const Visit& visit) {
    if (root == nullptr) {
        return;
    }
    visit(root);
    const auto* composite = dynamic_cast<const Smp::IComposite*>(root);
    if (composite == nullptr) {
        return;
    }
    // A null container in a composite is passed over.
    for (const Smp::IContainer* container : *composite->GetContainers()) {
        for (std::size_t i = 0; container != nullptr && i < container->GetComponents()->size();
             ++i) {
            visitTree(container->GetComponents()->at(i), visit);
        }
    }
}

void Simulator::storeFields(Smp::IStorageWriter* writer) const {
    forEachComponent([writer](Smp::IComponent* component) {
        for (Smp::IField* field : *component->GetFields()) {
            field->Store(writer);
        }
    });
}

void Simulator::restoreFields(Smp::IStorageReader* reader) const {
    forEachComponent([reader](Smp::IComponent* component) {
        for (Smp::IField* field : *component->GetFields()) {
            field->Restore(reader);
        }
    });
}

std::uint64_t Simulator::stateLimit(std::uint64_t imageSize) const {
    // Counts text fields across every component, each allowed up to the per-field text limit on
    // top of the current image.
    std::uint64_t texts = 0;
    forEachComponent([&texts](Smp::IComponent* component) {
        for (Smp::IField* field : *component->GetFields()) {
            texts += dynamic_cast<TextField*>(field) != nullptr ? 1 : 0;
        }
    });
    return imageSize + texts * _stateTextLimit;
}

void Simulator::runInitEntryPoints() const {
    for (Smp::IEntryPoint* entryPoint : initEntryPoints_) {
        executeLogged(entryPoint, logger_);
    }
}

}  // namespace kern
}  // namespace corvanite
