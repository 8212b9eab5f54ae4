/*
 * Tests for component factories and package registration. Factory<T> reports T's demangled type
 * name, uses its name as its description and derives its UUID from that name, and creates T with
 * the name, description and parent it is given. A static Registration puts one create function
 * into a list. initialisePackage runs every create function on each call, registers the resulting
 * factory with the simulator and keeps it in the package's own list, and finalisePackage empties
 * that list. The fixture finalises after each test because the two lists are globals shared by all
 * tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "Fakes.h"
#include "tarnkit/Factory.h"
#include "tarnkit/Model.h"
#include "tarnkit/Package.h"

namespace testns {

// A component that counts its instances.
class Widget : public tarnkit::Model {
  public:
    // Counts live instances, so the tests can check that DeleteInstance really destroys what
    // CreateInstance built.
    Widget(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
        : Model(name, description, parent) {
        ++alive;
    }
    ~Widget() override { --alive; }

    static int alive;
};
int Widget::alive = 0;

// A component whose constructor always throws; it counts its allocations.
class Faulty : public tarnkit::Model {
  public:
    Faulty(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
        : Model(name, description, parent) {
        throw std::runtime_error("Faulty cannot be built");
    }

    // A class-level operator new, which the language uses for new Faulty, counts each allocation.
    static void* operator new(std::size_t size) {
        ++allocated;
        return ::operator new(size);
    }
    // When a constructor throws inside a new-expression, the language calls the matching operator
    // delete, so released should reach allocated.
    static void operator delete(void* p) noexcept {
        ++released;
        ::operator delete(p);
    }

    static int allocated;
    static int released;
};
int Faulty::allocated = 0;
int Faulty::released = 0;

}  // namespace testns

namespace {

// A package's registration, as its Init unit holds it.
tarnkit::CreateFactoryFns _createFactoryFns;
tarnkit::Factories _factories;
// Adds exactly one create function during static initialisation; one test asserts the size 1.
const tarnkit::Registration<testns::Widget> static_add_Widget(_createFactoryFns);

class FactoryTest : public ::testing::Test {
  protected:
    // Runs before simulator_ is destroyed and empties the global _factories, so no test sees
    // factories left by an earlier one.
    void TearDown() override { tarnkit::finalisePackage(_factories); }

    kittest::FakeSimulator simulator_;
};

TEST_F(FactoryTest, DescribesItsClass) {
    tarnkit::Factory<testns::Widget> factory("Widget", &simulator_);
    EXPECT_STREQ(factory.GetTypeName(), "testns::Widget");
    EXPECT_STREQ(factory.GetName(), "Widget");
    EXPECT_STREQ(factory.GetDescription(), "Widget");
    // The UUID comes from the name "Widget", not from the type name.
    EXPECT_EQ(factory.GetUuid(), tarnkit::Utils::GenerateUuid("Widget"));
    EXPECT_EQ(factory.GetParent(), &simulator_);
}

TEST_F(FactoryTest, CreateInstancePassesNameDescriptionAndParent) {
    tarnkit::Factory<testns::Widget> factory("Widget", &simulator_);
    Smp::IComponent* withParent = factory.CreateInstance("w1", "first widget", &simulator_);
    Smp::IComponent* withoutParent = factory.CreateInstance("w2", "second widget", nullptr);
    EXPECT_STREQ(withParent->GetName(), "w1");
    EXPECT_STREQ(withParent->GetDescription(), "first widget");
    EXPECT_EQ(withParent->GetParent(), &simulator_);
    EXPECT_EQ(withoutParent->GetParent(), nullptr);
    EXPECT_EQ(testns::Widget::alive, 2);
    factory.DeleteInstance(withParent);
    factory.DeleteInstance(withoutParent);
    // A null instance is expected to be ignored: alive stays at 0 afterwards.
    factory.DeleteInstance(nullptr);
    EXPECT_EQ(testns::Widget::alive, 0);
}

TEST_F(FactoryTest, ThrowingConstructorReleasesMemoryAndPropagates) {
    tarnkit::Factory<testns::Faulty> factory("Faulty", nullptr);
    EXPECT_THROW(factory.CreateInstance("f", "", nullptr), std::runtime_error);
    EXPECT_EQ(testns::Faulty::allocated, 1);
    EXPECT_EQ(testns::Faulty::released, 1);
}

// One create function times two Initialise calls gives two factories, both in the simulator and in
// _factories, in the same order.
TEST_F(FactoryTest, InitialiseRegistersOneFactoryPerCall) {
    ASSERT_EQ(_createFactoryFns.size(), 1u);
    EXPECT_TRUE(tarnkit::initialisePackage(_createFactoryFns, _factories, &simulator_));
    EXPECT_TRUE(tarnkit::initialisePackage(_createFactoryFns, _factories, &simulator_));
    const Smp::FactoryCollection* registered = simulator_.GetFactories();
    ASSERT_EQ(registered->size(), 2u);
    ASSERT_EQ(_factories.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        Smp::IFactory* factory = registered->at(i);
        EXPECT_EQ(factory, _factories[i].get());
        EXPECT_STREQ(factory->GetTypeName(), "testns::Widget");
        EXPECT_STREQ(factory->GetName(), "Widget");
        EXPECT_EQ(factory->GetUuid(), tarnkit::Utils::GenerateUuid("Widget"));
        EXPECT_EQ(factory->GetParent(), &simulator_);
    }
    EXPECT_TRUE(tarnkit::finalisePackage(_factories));
    EXPECT_TRUE(_factories.empty());
    EXPECT_EQ(_createFactoryFns.size(), 1u);  // a later Initialise works again
}

// Finalise on an empty list succeeds. Initialise with no simulator reports false and creates
// nothing.
TEST_F(FactoryTest, FinaliseBeforeInitialiseAndNullSimulator) {
    EXPECT_TRUE(tarnkit::finalisePackage(_factories));
    EXPECT_FALSE(tarnkit::initialisePackage(_createFactoryFns, _factories, nullptr));
    EXPECT_TRUE(_factories.empty());
    EXPECT_TRUE(tarnkit::finalisePackage(_factories));
}

// A simulator that refuses every factory.
class RefusingSimulator : public kittest::FakeSimulator {
  public:
    void RegisterFactory(Smp::IFactory*) override { throw std::runtime_error("no factories here"); }
};

// The simulator throws from RegisterFactory. The exception leaves initialisePackage, but the
// factory is already in _factories, so TearDown's finalise deletes it.
TEST_F(FactoryTest, FactoryRefusedByTheSimulatorStaysOwned) {
    RefusingSimulator refusing;
    EXPECT_THROW(tarnkit::initialisePackage(_createFactoryFns, _factories, &refusing),
                 std::runtime_error);
    EXPECT_EQ(_factories.size(), 1u);  // deleted by Finalise, not leaked
}

// The name is demangled when possible and otherwise returned unchanged; nullptr gives an empty
// string.
TEST(DemangledTypeName, FallsBackToTheInput) {
    EXPECT_EQ(tarnkit::Utils::DemangledTypeName(typeid(testns::Widget).name()), "testns::Widget");
    EXPECT_EQ(tarnkit::Utils::DemangledTypeName("not a mangled name"), "not a mangled name");
    EXPECT_EQ(tarnkit::Utils::DemangledTypeName(nullptr), "");
}

}  // namespace
