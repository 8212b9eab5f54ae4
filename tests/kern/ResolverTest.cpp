/*
 * Checks absolute and relative path resolution through the simulator's resolver on a fixed tree.
 * The tree holds model m1 of AllKinds with a Leaf child c1 in its "children" container, plus a
 * Leaf m2. SetUp publishes them all so that their fields and entry points are named. The file also
 * checks the simulator's two containers and the order of its standard services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelFixture.h"

namespace kerntest {
namespace {

class ResolverTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        loadPackage();
        m1_ = addModel("testpkg::AllKinds", "m1");
        addModel("testpkg::Leaf", "m2");
        m1_->AddChild("children",
                      create("testpkg::Leaf", "c1", dynamic_cast<Smp::IComposite*>(m1_)));
        simulator_->Publish();
    }
    Smp::IObject* object(const std::string& path) {
        // Turns the table's "<null>" and "<simulator>" markers into objects, so that senders and
        // expected results can all be written as strings; any other string is resolved as an
        // absolute path.
        if (path == "<null>") {
            return nullptr;
        }
        if (path == "<simulator>") {
            return simulator_.get();
        }
        return simulator_->GetResolver()->ResolveAbsolute(path.c_str());
    }

    Smp::IModel* m1_ = nullptr;
};

TEST_F(ResolverTest, ResolvesAbsolutePaths) {
    struct Case {
        const char* path;
        const char* expectedName;  // null: nothing found
    };
    // A path is absolute with or without its leading slash, and empty segments and a trailing
    // slash are skipped. "[0]" picks a container's first component, and ".." from m1 gives the
    // simulator rather than the Models container. ".." above the root, a path through a field, or
    // an unknown name gives null.
    const std::vector<Case> cases = {
        {"", "sim"},
        {"/", "sim"},
        {"/Models", "Models"},
        {"Models/m1", "m1"},
        {"/Models/m1", "m1"},
        {"//Models//m1/", "m1"},
        {"/Models/m1/int32", "int32"},
        {"/Models/m1/step", "step"},
        {"/Models/m1/children", "children"},
        {"/Models/m1/children/c1", "c1"},
        {"/Models/m1/children/c1/value", "value"},
        {"/Models/m1/children/[0]", "c1"},
        {"/Models/m1/struct/x", "x"},
        {"/Services/Scheduler", "Scheduler"},
        {"/Services/Logger", "Logger"},
        {"/Models/m1/..", "sim"},
        {"/Models/m1/./int32", "int32"},
        {"/Models/nothing", nullptr},
        {"/Models/m1/int32/deeper", nullptr},
        {"/Nothing/m1", nullptr},
        {"/..", nullptr},
    };
    for (const Case& c : cases) {
        Smp::IObject* found = simulator_->GetResolver()->ResolveAbsolute(c.path);
        if (c.expectedName == nullptr) {
            EXPECT_EQ(found, nullptr) << c.path;
        } else {
            ASSERT_NE(found, nullptr) << c.path;
            EXPECT_STREQ(found->GetName(), c.expectedName) << c.path;
        }
    }
    EXPECT_EQ(simulator_->GetResolver()->ResolveAbsolute(nullptr), nullptr);
}

TEST_F(ResolverTest, ResolvesRelativePaths) {
    struct Case {
        const char* path;
        const char* sender;
        const char* expected;
    };
    // An absolute path ignores the sender, an empty path gives the sender itself, and a null
    // sender gives null even for a name that exists. "../Models/m2" goes from m1 up to the
    // simulator, as in the absolute cases.
    const std::vector<Case> cases = {
        {"int32", "/Models/m1", "/Models/m1/int32"},
        {"children/c1", "/Models/m1", "/Models/m1/children/c1"},
        {"../Models/m2", "/Models/m1", "/Models/m2"},
        {"/Models/m2", "/Models/m1", "/Models/m2"},
        {"", "/Models/m1", "/Models/m1"},
        {"nothing", "/Models/m1", "<null>"},
        {"Models", "<simulator>", "/Models"},
        {"int32", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        Smp::IObject* found = simulator_->GetResolver()->ResolveRelative(c.path, object(c.sender));
        EXPECT_EQ(found, object(c.expected)) << c.path << " from " << c.sender;
    }
}

TEST_F(ResolverTest, SimulatorFindsItsContainers) {
    EXPECT_EQ(simulator_->GetChild("Models"), simulator_->GetContainer("Models"));
    EXPECT_EQ(simulator_->GetChild("Services"), simulator_->GetContainer("Services"));
    EXPECT_EQ(simulator_->GetChild("Other"), nullptr);
    // There are exactly two containers, Models and Services; the services are expected in this
    // order, and each is also found by name.
    EXPECT_EQ(simulator_->GetContainers()->size(), 2u);
    const std::vector<std::string> services = {"Logger",       "TimeKeeper", "Scheduler",
                                               "EventManager", "Resolver",   "LinkRegistry"};
    const auto* held = simulator_->GetContainer("Services")->GetComponents();
    for (std::size_t i = 0; i < services.size(); ++i) {
        EXPECT_STREQ(held->at(i)->GetName(), services[i].c_str());
        EXPECT_NE(simulator_->GetService(services[i].c_str()), nullptr);
    }
}

}  // namespace
}  // namespace kerntest
