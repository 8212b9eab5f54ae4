#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Smp/IComponent.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "Smp/Services/ITimeKeeper.h"
#include "corvanite/kern/Kernel.h"
#include "tarnkit/EntryPoint.h"

namespace kerntest {

// An entry point that runs a function.
class FunctionEntryPoint : public tarnkit::EntryPoint {
  public:
    FunctionEntryPoint(Smp::String8 name, std::function<void()> function,
                       Smp::IObject* parent = nullptr)
        : EntryPoint(name, "", parent), function_(std::move(function)) {}
    void Execute() const override { function_(); }

  private:
    std::function<void()> function_;
};

// Opens the kernel library (once per process) and makes a fresh simulator per test.
class KernelFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The kernel library's CreateSimulator, for a library path given at build time.
    static Smp::ISimulator* createSimulator(const char* kernelPath, Smp::String8 name);
    static const char* kernelPath();
    static const char* plainKernelPath();
    static const char* packagePath();

    // Loads the test package into the simulator.
    void loadPackage();
    // Creates a component with the first factory of the type name that makes one.
    Smp::IComponent* create(const std::string& typeName, const std::string& name,
                            Smp::IComposite* parent = nullptr);
    Smp::IModel* addModel(const std::string& typeName, const std::string& name);
    Smp::IField* field(const std::string& path) const;
    Smp::AnySimple value(const std::string& path) const;
    Smp::IEntryPoint* entryPoint(const std::string& path) const;
    std::vector<corvanite::kern::LogRecord> logRecords() const;
    // Runs until the predicate holds (checked every millisecond, at most 10 s), then holds.
    bool runUntil(const std::function<bool()>& predicate);
    static bool waitFor(const std::function<bool()>& predicate);
    // Runs until the scheduler has executed a marker event `time` after now, then
    // holds; every event due before it has run. Throws when the marker is not reached.
    void runThrough(Smp::Duration time);

    std::unique_ptr<Smp::ISimulator> simulator_;
};

}  // namespace kerntest
