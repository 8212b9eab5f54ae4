// The Lua integration library as an SMP package: its LuaModel factory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "Smp/IFactory.h"
#include "model/LuaModel.h"
#include "tarnkit/Utils.h"

// The package's entry points, declared with C linkage so the test can call them by their unmangled
// names.
extern "C" bool Initialise(Smp::ISimulator* simulator);
extern "C" bool Finalise();

namespace corvanite {
namespace lua {
namespace test {
namespace {

using LuaPackageTest = ModelFixture;

// Collects every factory whose type name is corvanite::lua::LuaModel by walking the simulator's
// factory collection by index; an empty vector means none is registered.
std::vector<Smp::IFactory*> luaModelFactories(const Smp::ISimulator& simulator) {
    std::vector<Smp::IFactory*> found;
    const Smp::FactoryCollection* factories = simulator.GetFactories();
    for (std::size_t i = 0; i < factories->size(); ++i) {
        Smp::IFactory* factory = factories->at(i);
        if (std::string(factory->GetTypeName()) == "corvanite::lua::LuaModel") {
            found.push_back(factory);
        }
    }
    return found;
}

TEST_F(LuaPackageTest, LoadingRegistersTheLuaModelFactory) {
    // Loading the library registers exactly one such factory, parented to the simulator, whose
    // UUID is generated from the name "LuaModel".
    simulator_->LoadLibrary(CORVANITE_LUA_LIBRARY, Smp::LLF_Default);
    const std::vector<Smp::IFactory*> factories = luaModelFactories(*simulator_);
    ASSERT_EQ(factories.size(), 1u);
    Smp::IFactory* factory = factories.front();
    EXPECT_STREQ(factory->GetName(), "LuaModel");
    EXPECT_STREQ(factory->GetDescription(), "LuaModel");
    EXPECT_EQ(factory->GetUuid(), tarnkit::Utils::GenerateUuid("LuaModel"));
    EXPECT_EQ(factory->GetParent(), static_cast<Smp::IObject*>(simulator_.get()));

    // The factory takes the same "name=path" component name as the constructor, and its instance
    // is handed back through DeleteInstance, which also accepts a null pointer.
    const std::string path = writeScript("made.lua", "model = {}");
    std::unique_ptr<Smp::IComponent> made(
        factory->CreateInstance(("made=" + path).c_str(), "by the factory", nullptr));
    ASSERT_NE(dynamic_cast<LuaModel*>(made.get()), nullptr);
    EXPECT_STREQ(made->GetName(), "made");
    EXPECT_STREQ(made->GetDescription(), "by the factory");
    factory->DeleteInstance(made.release());
    factory->DeleteInstance(nullptr);
}

TEST_F(LuaPackageTest, AFailedConstructionLeavesTheFactory) {
    simulator_->LoadLibrary(CORVANITE_LUA_LIBRARY, Smp::LLF_Default);
    ::testing::internal::CaptureStderr();
    // A component name with no '=' gives no script, so CreateInstance throws sol::error instead of
    // returning a component; standard error is captured to keep the binding's line out of the test
    // output.
    EXPECT_THROW(luaModelFactories(*simulator_).front()->CreateInstance("noscript", "", nullptr),
                 sol::error);
    ::testing::internal::GetCapturedStderr();
}

// Called directly: each Initialise registers a further factory; Finalise deletes them all.
TEST_F(LuaPackageTest, InitialiseAndFinalise) {
    // With a null simulator Initialise fails, while Finalise still returns true.
    EXPECT_FALSE(Initialise(nullptr));
    EXPECT_TRUE(Finalise());
    std::unique_ptr<Smp::ISimulator> own(CreateSimulator("own", "", nullptr));
    ASSERT_TRUE(Initialise(own.get()));
    ASSERT_TRUE(Initialise(own.get()));
    // Two Initialise calls on the same simulator register two factories, and Finalise succeeds
    // when called twice in a row.
    EXPECT_EQ(luaModelFactories(*own).size(), 2u);
    EXPECT_TRUE(Finalise());
    EXPECT_TRUE(Finalise());
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
