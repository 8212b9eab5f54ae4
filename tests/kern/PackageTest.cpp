/*
 * Checks how the kernel loads a test package. Loading must run the package's initialise once per
 * simulator, and finalise must run only when the last simulator using the package is destroyed.
 * The package's factories must be listed in registration order and found by Uuid, and load
 * failures must surface as exceptions. PackageTest opens the package itself and reads its exported
 * call counters through count(). Each test compares them with values captured at its start,
 * because the counters belong to the process, not to one test.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KernelFixture.h"
#include "tarnkit/Utils.h"

namespace kerntest {
namespace {

using Counter = int (*)();

// Reads the test package's call counters through a handle of our own.
class PackageTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        // dlopen counts references, so this handle keeps the package mapped even after the
        // simulator closes its own. That is what lets a test read the finalise counter after
        // simulator_.reset().
        handle_ = dlopen(packagePath(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        KernelFixture::TearDown();
        // Closed only after the fixture's teardown, so the package stays loaded until the
        // simulator side is done with it.
        dlclose(handle_);
    }
    // Looks up an exported function by name and calls it; each counter function takes no arguments
    // and returns its count.
    int count(const char* name) { return reinterpret_cast<Counter>(dlsym(handle_, name))(); }

    void* handle_ = nullptr;
};

TEST_F(PackageTest, LoadingInitialisesAndDestructionFinalises) {
    const int initialised = count("testpkg_initialiseCount");
    const int finalised = count("testpkg_finaliseCount");
    loadPackage();
    EXPECT_EQ(count("testpkg_initialiseCount"), initialised + 1);
    const std::vector<std::string> types = {
        "testpkg::AllKinds", "testpkg::Leaf", "testpkg::Service", "testpkg::Neither",
        "testpkg::Reserved", "testpkg::Twin", "testpkg::Twin"};
    const auto* factories = simulator_->GetFactories();
    // One factory per registered type, in registration order; testpkg::Twin is registered twice,
    // which makes seven entries.
    ASSERT_EQ(factories->size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(factories->at(i)->GetTypeName(), types[i]);
        EXPECT_EQ(factories->at(i)->GetParent(), static_cast<Smp::IObject*>(simulator_.get()));
    }
    addModel("testpkg::AllKinds", "m1");
    simulator_->Connect();
    EXPECT_EQ(count("testpkg_finaliseCount"), finalised);
    // Destroying the only simulator is what runs the package's finalise.
    simulator_.reset();
    EXPECT_EQ(count("testpkg_finaliseCount"), finalised + 1);
}

TEST_F(PackageTest, APackageOfTwoSimulatorsIsFinalisedWithTheLastOne) {
    const int initialised = count("testpkg_initialiseCount");
    const int finalised = count("testpkg_finaliseCount");
    std::unique_ptr<Smp::ISimulator> second(createSimulator(kernelPath(), "second"));
    loadPackage();
    second->LoadLibrary(packagePath(), Smp::LLF_Default);
    // Each simulator that loads the package runs its initialise once.
    EXPECT_EQ(count("testpkg_initialiseCount"), initialised + 2);

    simulator_.reset();
    // The first simulator is gone, but the second still uses the package, so finalise has not run
    // yet; the second can still create and connect a Leaf from it.
    EXPECT_EQ(count("testpkg_finaliseCount"), finalised);
    const Smp::Uuid leaf = tarnkit::Utils::GenerateUuid("Leaf");
    ASSERT_NE(second->GetFactory(leaf), nullptr);
    Smp::IComponent* made = second->CreateInstance(leaf, "l1", "", second.get());
    ASSERT_NE(made, nullptr);
    second->AddModel(dynamic_cast<Smp::IModel*>(made));
    second->Connect();
    EXPECT_EQ(made->GetState(), Smp::ComponentStateKind::CSK_Connected);

    second.reset();
    EXPECT_EQ(count("testpkg_finaliseCount"), finalised + 1);
}

TEST_F(PackageTest, FactoriesAreFoundByUuidAndTypeName) {
    loadPackage();
    const Smp::Uuid leaf = tarnkit::Utils::GenerateUuid("Leaf");
    ASSERT_NE(simulator_->GetFactory(leaf), nullptr);
    EXPECT_STREQ(simulator_->GetFactory(leaf)->GetTypeName(), "testpkg::Leaf");
    EXPECT_EQ(simulator_->GetFactory(tarnkit::Utils::GenerateUuid("None")), nullptr);
    EXPECT_EQ(
        simulator_->CreateInstance(tarnkit::Utils::GenerateUuid("TwinNull"), "t", "", nullptr),
        nullptr);

    Smp::IComponent* made = simulator_->CreateInstance(leaf, "l1", "a leaf", simulator_.get());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "l1");
    simulator_->AddModel(dynamic_cast<Smp::IModel*>(made));
    // Of the two twins the first makes nothing, the second a leaf.
    Smp::IComponent* twin = create("testpkg::Twin", "twin");
    EXPECT_NE(dynamic_cast<Smp::IModel*>(twin), nullptr);
    simulator_->AddModel(dynamic_cast<Smp::IModel*>(twin));
}

TEST_F(PackageTest, LoadFailuresAreReported) {
    // try/catch rather than EXPECT_THROW, so that the message can be checked; ADD_FAILURE marks
    // the case where nothing was thrown.
    try {
        simulator_->LoadLibrary("/nonexistent/libnothing.so", Smp::LLF_Default);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/libnothing.so"), std::string::npos);
    }
    try {
        simulator_->LoadLibrary(CORVANITE_TARNKIT_PATH, Smp::LLF_Default);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Initialise"), std::string::npos);
    }
    EXPECT_THROW(simulator_->LoadLibrary(nullptr, Smp::LLF_Default), std::invalid_argument);
}

}  // namespace
}  // namespace kerntest
