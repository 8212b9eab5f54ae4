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
constexpr std::uint64_t stateTextLimit = 16u << 20;

std::string textOf(Smp::String8 text) {
    return text != nullptr ? text : "";
}

}  // namespace

Simulator::Simulator(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Object(name, description, parent, false),
      state(State::SSK_Building),
      outside({[this] { return state.load() == State::SSK_Executing; },
               [this] { scheduler->wake(); }, [this] { return scheduler->onItsThread(); },
               [this](const char* what) {
                   const std::string message = std::string("Outside work failed: ") + what;
                   logger->Log(this, message.c_str(), Smp::Services::ILogger::LMK_Error);
               }}),
      access(outside.accessLock()) {
    auto added = [this](Smp::IComponent* component) { componentAdded(component); };
    models = std::make_unique<SimulatorContainer>(SMP_SimulatorModels, "The simulator's models",
                                                  this, added);
    services = std::make_unique<SimulatorContainer>(SMP_SimulatorServices,
                                                    "The simulator's services", this, added);
    containers.append(models.get());
    containers.append(services.get());
    createServices();
}

void Simulator::createServices() {
    auto clock = std::make_unique<TimeKeeper>("TimeKeeper",
                                              "Simulation, epoch, mission and zulu time", this);
    auto log = std::make_unique<Logger>("Logger", "Log messages on standard output", this, *clock);
    auto events =
        std::make_unique<EventManager>("EventManager", "Events and their subscribers", this, *log);
    Scheduler::Hooks hooks{[this] { outputs.pushAll(); }, [this] { outside.runQueued(); },
                           [this] { finishHold(); }};
    auto schedule = std::make_unique<KernelScheduler>(
        "Scheduler", "Immediate and simulation-time events", this, *clock, *log, std::move(hooks));
    events->setListener(
        [sched = schedule.get()](Smp::Services::EventId event) { sched->eventEmitted(event); });
    logger = log.get();
    timeKeeper = clock.get();
    scheduler = schedule.get();
    eventManager = events.get();
    resolver = new Resolver("Resolver", "Objects by path", this, *this);
    services->AddComponent(log.release());
    services->AddComponent(clock.release());
    services->AddComponent(schedule.release());
    services->AddComponent(events.release());
    services->AddComponent(resolver);
    linkRegistry = new LinkRegistry("LinkRegistry", "Links between components", this);
    services->AddComponent(linkRegistry);
}

Simulator::~Simulator() {
    // Code still running on the scheduler's thread is told to end before it is waited for.
    interruptAll();
    // Nothing from outside reaches the simulator once the tree goes: servers and their command
    // threads stop first, then the scheduler, and outside work still queued is dropped.
    stopAll();
    scheduler->shutdown();
    outside.stop();
    // Services first, the last added first, then the models.
    services.reset();
    models.reset();
    for (auto package = packages.rbegin(); package != packages.rend(); ++package) {
        (*package)->release();
    }
    while (!packages.empty()) {
        packages.pop_back();
    }
}

Smp::IObject* Simulator::GetChild(Smp::String8 name) const {
    return GetContainer(name);
}

Smp::IContainer* Simulator::GetContainer(Smp::String8 name) const {
    return name != nullptr ? containers.at(name) : nullptr;
}

void Simulator::requireState(const char* operation, std::initializer_list<State> allowed) const {
    const State current = state.load();
    for (State kind : allowed) {
        if (kind == current) {
            return;
        }
    }
    throw std::runtime_error(std::string("Simulator cannot ") + operation + " in state " +
                             Smp::toString(current));
}

void Simulator::emit(Smp::Services::EventId event) {
    if (event >= 0) {
        eventManager->Emit(event, true);
    }
}

void Simulator::standbyStep(State during, Smp::Services::EventId enter,
                            Smp::Services::EventId leave, const std::function<void()>& work) {
    std::lock_guard<AccessLock> lock(access);
    emit(Events::SMP_LeaveStandbyId);
    state = during;
    emit(enter);
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    emit(leave);
    state = State::SSK_Standby;
    emit(Events::SMP_EnterStandbyId);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void Simulator::Publish() {
    requireState("publish", {State::SSK_Building});
    if (phase < Phase::Published) {
        phase = Phase::Published;
    }
    raiseAll(Phase::Published, false);
}

void Simulator::Configure() {
    requireState("configure", {State::SSK_Building});
    if (phase < Phase::Configured) {
        phase = Phase::Configured;
    }
    raiseAll(Phase::Configured, true);
}

void Simulator::Connect() {
    requireState("connect", {State::SSK_Building});
    const Phase before = phase;
    state = State::SSK_Connecting;
    phase = Phase::Connected;
    try {
        raiseAll(Phase::Connected, false);
    } catch (...) {
        // Back to Building, so that the simulation can be mended and connected again.
        phase = before;
        state = State::SSK_Building;
        throw;
    }
    emit(Events::SMP_LeaveConnectingId);
    state = State::SSK_Initialising;
    emit(Events::SMP_EnterInitialisingId);
    runInitEntryPoints();
    emit(Events::SMP_LeaveInitialisingId);
    state = State::SSK_Standby;
    emit(Events::SMP_EnterStandbyId);
}

void Simulator::Initialise() {
    std::lock_guard<AccessLock> lock(access);
    requireState("initialise", {State::SSK_Standby});
    standbyStep(State::SSK_Initialising, Events::SMP_EnterInitialisingId,
                Events::SMP_LeaveInitialisingId, [this] { runInitEntryPoints(); });
}

void Simulator::Run() {
    std::lock_guard<AccessLock> lock(access);
    requireState("run", {State::SSK_Standby});
    raiseAll(phase, false);  // children added to components' own containers meanwhile
    emit(Events::SMP_LeaveStandbyId);
    state = State::SSK_Executing;
    timeKeeper->start();
    // Subscribers learn that the simulation executes before the first event runs.
    emit(Events::SMP_EnterExecutingId);
    scheduler->start();
}

void Simulator::Hold(Smp::Bool) {
    {
        std::lock_guard<AccessLock> lock(access);  // a Run under way has started the scheduler
        requireState("hold", {State::SSK_Executing});
    }
    // From an event, the hold is finished on this thread when the event has returned.
    scheduler->hold();
}

void Simulator::finishHold() {
    timeKeeper->freeze();
    std::lock_guard<AccessLock> lock(access);
    outside.runQueued();
    const bool abort = aborting.load();
    state = abort ? State::SSK_Aborting : State::SSK_Standby;
    emit(Events::SMP_LeaveExecutingId);
    emit(abort ? Events::SMP_EnterAbortingId : Events::SMP_EnterStandbyId);
}

void Simulator::Store(Smp::String8 filename) {
    std::lock_guard<AccessLock> lock(access);
    requireState("store", {State::SSK_Standby});
    const std::string fileName = textOf(filename);
    standbyStep(State::SSK_Storing, Events::SMP_EnterStoringId, Events::SMP_LeaveStoringId,
                [this, &fileName] {
                    ByteWriter writer(fileName);
                    storeFields(&writer);
                    StateFile::write(fileName, writer.bytes());
                });
}

void Simulator::Restore(Smp::String8 filename) {
    std::lock_guard<AccessLock> lock(access);
    requireState("restore", {State::SSK_Standby});
    const std::string fileName = textOf(filename);
    standbyStep(State::SSK_Restoring, Events::SMP_EnterRestoringId, Events::SMP_LeaveRestoringId,
                [this, &fileName] {
                    ByteWriter before;
                    storeFields(&before);
                    const std::vector<char> bytes =
                        StateFile::read(fileName, stateLimit(before.bytes().size()));
                    ByteReader reader(bytes, fileName);
                    try {
                        restoreFields(&reader);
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
    std::lock_guard<AccessLock> lock(access);
    requireState("reconnect", {State::SSK_Standby});
    standbyStep(State::SSK_Reconnecting, -1, -1, [this, root] {
        if (root != nullptr) {
            raiseTree(root, phase);
        }
        raiseAll(phase, false);
    });
}

void Simulator::Exit() {
    std::lock_guard<AccessLock> lock(access);
    requireState("exit", {State::SSK_Building, State::SSK_Standby});
    state = State::SSK_Exiting;
    emit(Events::SMP_EnterExitingId);
}

void Simulator::Abort() {
    aborting = true;
    if (state.load() == State::SSK_Executing) {
        scheduler->hold();  // the hold ends in Aborting
        if (scheduler->onItsThread()) {
            return;
        }
    }
    std::lock_guard<AccessLock> lock(access);
    if (state.load() != State::SSK_Aborting) {
        state = State::SSK_Aborting;
        emit(Events::SMP_EnterAbortingId);
    }
}

void Simulator::AddInitEntryPoint(Smp::IEntryPoint* entryPoint) {
    if (entryPoint == nullptr) {
        throw std::invalid_argument("Simulator cannot add a null init entry point");
    }
    initEntryPoints.append(entryPoint);
}

void Simulator::AddModel(Smp::IModel* model) {
    if (model == nullptr) {
        throw std::invalid_argument("Simulator cannot add a null model");
    }
    models->AddComponent(model);
}

void Simulator::AddService(Smp::IService* service) {
    if (service == nullptr) {
        throw std::invalid_argument("Simulator cannot add a null service");
    }
    services->AddComponent(service);
}

Smp::IService* Simulator::GetService(Smp::String8 name) const {
    return dynamic_cast<Smp::IService*>(services->GetComponent(name));
}

Smp::Services::ILogger* Simulator::GetLogger() const {
    return logger;
}

Smp::Services::ITimeKeeper* Simulator::GetTimeKeeper() const {
    return timeKeeper;
}

Smp::Services::IScheduler* Simulator::GetScheduler() const {
    return scheduler;
}

Smp::Services::IEventManager* Simulator::GetEventManager() const {
    return eventManager;
}

Smp::Services::IResolver* Simulator::GetResolver() const {
    return resolver;
}

Smp::Services::ILinkRegistry* Simulator::GetLinkRegistry() const {
    return linkRegistry;
}

void Simulator::RegisterFactory(Smp::IFactory* componentFactory) {
    if (componentFactory == nullptr) {
        throw std::invalid_argument("Simulator cannot register a null factory");
    }
    factories.append(componentFactory);
}

Smp::IComponent* Simulator::CreateInstance(const Smp::Uuid& uuid, Smp::String8 name,
                                           Smp::String8 description, Smp::IComposite* parent) {
    Smp::IFactory* factory = GetFactory(uuid);
    return factory != nullptr ? factory->CreateInstance(name, description, parent) : nullptr;
}

Smp::IFactory* Simulator::GetFactory(const Smp::Uuid& uuid) const {
    for (Smp::IFactory* factory : factories) {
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
    packages.push_back(std::make_unique<PackageLibrary>(libraryPath));
    packages.back()->initialise(this);
}

std::uint64_t Simulator::Submit(Work work) {
    return outside.submit(std::move(work));
}

bool Simulator::Withdraw(std::uint64_t ticket) {
    return outside.withdraw(ticket);
}

bool Simulator::Access(const Work& work, const Interrupted& interrupted) {
    return outside.access(work, interrupted);
}

void Simulator::interruptAll() {
    forEachComponent([](Smp::IComponent* component) {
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
    std::lock_guard<AccessLock> lock(access);
    raiseTree(component, phase);
}

void Simulator::raiseAll(Phase target, bool configureAgain) {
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
    const Kind current = component->GetState();
    if (step == Phase::Published && current == Kind::CSK_Created) {
        publications.push_back(std::make_unique<Publication>(component, outputs));
        component->Publish(publications.back().get());
    } else if (step == Phase::Configured && (current == Kind::CSK_Publishing ||
                                             (configureAgain && current == Kind::CSK_Configured))) {
        component->Configure(logger, linkRegistry);
    } else if (step == Phase::Connected && current == Kind::CSK_Configured) {
        component->Connect(this);
    }
}

void Simulator::forEachComponent(const Visit& visit) const {
    for (const SimulatorContainer* container : {models.get(), services.get()}) {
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
    std::uint64_t texts = 0;
    forEachComponent([&texts](Smp::IComponent* component) {
        for (Smp::IField* field : *component->GetFields()) {
            texts += dynamic_cast<TextField*>(field) != nullptr ? 1 : 0;
        }
    });
    return imageSize + texts * stateTextLimit;
}

void Simulator::runInitEntryPoints() const {
    for (Smp::IEntryPoint* entryPoint : initEntryPoints) {
        executeLogged(entryPoint, logger);
    }
}

}  // namespace kern
}  // namespace corvanite
