/*
 * Sets up and serves the kernel test fixture. Each test loads the kernel shared library with
 * dlopen, finds its CreateSimulator entry and makes a fresh simulator. Helpers create components
 * through the simulator's factories, resolve fields and entry points by absolute path, read log
 * records, and run the simulator until a condition holds. runUntil and runThrough pair Run with
 * Hold(true), so a test is back in a held state when they return.
 */
#include "KernelFixture.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Smp/IEntryPoint.h"
#include "Smp/ISimpleField.h"
#include "Smp/Services/IResolver.h"

namespace kerntest {

namespace {

using CreateSimulatorFn = Smp::ISimulator* (*)(Smp::String8, Smp::String8, Smp::IObject*);

// Looked up on every call, so a path whose library lacks CreateSimulator fails here with a message
// naming the path.
CreateSimulatorFn entryOf(const char* path) {
    // The library stays loaded for the whole test run.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw std::runtime_error(dlerror());
    }
    auto entry = reinterpret_cast<CreateSimulatorFn>(dlsym(handle, "CreateSimulator"));
    if (entry == nullptr) {
        throw std::runtime_error(std::string("no CreateSimulator in ") + path);
    }
    return entry;
}

}  // namespace

void KernelFixture::SetUp() {
    // Each test gets a new simulator named "sim", made from the kernel library.
    simulator_.reset(createSimulator(kernelPath(), "sim"));
}

void KernelFixture::TearDown() {
    // Destroys the simulator after each test, while its library is still loaded.
    simulator_.reset();
}

Smp::ISimulator* KernelFixture::createSimulator(const char* path, Smp::String8 name) {
    return entryOf(path)(name, "simulator under test", nullptr);
}

const char* KernelFixture::kernelPath() {
    return CORVANITE_KERN_PATH;
}

const char* KernelFixture::plainKernelPath() {
    return CORVANITE_KERN_PLAIN_PATH;
}

const char* KernelFixture::packagePath() {
    return CORVANITE_TESTPKG_PATH;
}

void KernelFixture::loadPackage() {
    simulator_->LoadLibrary(packagePath(), Smp::LLF_Default);
}

Smp::IComponent* KernelFixture::create(const std::string& typeName, const std::string& name,
                                       Smp::IComposite* parent) {
    // A null parent makes the simulator itself the owner.
    Smp::IComposite* owner = parent != nullptr ? parent : simulator_.get();
    // The first factory with a matching type name that returns a component wins; if none does,
    // this throws.
    for (Smp::IFactory* factory : *simulator_->GetFactories()) {
        if (typeName == factory->GetTypeName()) {
            if (Smp::IComponent* component = factory->CreateInstance(name.c_str(), "", owner)) {
                return component;
            }
        }
    }
    throw std::runtime_error("no factory makes " + typeName);
}

Smp::IModel* KernelFixture::addModel(const std::string& typeName, const std::string& name) {
    auto* model = dynamic_cast<Smp::IModel*>(create(typeName, name));
    simulator_->AddModel(model);
    return model;
}

// Throws when the path resolves to nothing or to something that is not a field.
Smp::IField* KernelFixture::field(const std::string& path) const {
    auto* found =
        dynamic_cast<Smp::IField*>(simulator_->GetResolver()->ResolveAbsolute(path.c_str()));
    if (found == nullptr) {
        throw std::runtime_error("no field " + path);
    }
    return found;
}

Smp::AnySimple KernelFixture::value(const std::string& path) const {
    auto* simple = dynamic_cast<Smp::ISimpleField*>(field(path));
    if (simple == nullptr) {
        throw std::runtime_error("no simple field " + path);
    }
    return simple->GetValue();
}

Smp::IEntryPoint* KernelFixture::entryPoint(const std::string& path) const {
    auto* found =
        dynamic_cast<Smp::IEntryPoint*>(simulator_->GetResolver()->ResolveAbsolute(path.c_str()));
    if (found == nullptr) {
        throw std::runtime_error("no entry point " + path);
    }
    return found;
}

std::vector<corvanite::kern::LogRecord> KernelFixture::logRecords() const {
    auto* recorder = dynamic_cast<corvanite::kern::ILogRecorder*>(simulator_->GetLogger());
    // Gives an empty list when the logger keeps no records.
    return recorder != nullptr ? recorder->GetRecords() : std::vector<corvanite::kern::LogRecord>{};
}

// Polls every millisecond for up to ten seconds; a predicate already true returns at once, and a
// timeout returns false.
bool KernelFixture::waitFor(const std::function<bool()>& predicate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Schedules a marker at simulation time, runs until it has run and holds; e.g. runThrough(0) lets
// events due at time 0, such as immediate ones, run first.
void KernelFixture::runThrough(Smp::Duration time) {
    std::atomic<bool> reached{false};
    FunctionEntryPoint marker("marker", [&reached] { reached = true; });
    simulator_->GetScheduler()->AddSimulationTimeEvent(&marker, time);
    if (!runUntil([&reached] { return reached.load(); })) {
        throw std::runtime_error("the marker at " + std::to_string(time) + " did not run");
    }
}

// Holds even on a timeout, so the caller always gets a held simulator back.
bool KernelFixture::runUntil(const std::function<bool()>& predicate) {
    simulator_->Run();
    const bool reached = waitFor(predicate);
    simulator_->Hold(true);
    return reached;
}

}  // namespace kerntest
