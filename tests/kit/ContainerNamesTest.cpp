#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarnkit/Component.h"
#include "tarnkit/Container.h"

namespace {

// A container holding components named by `names`, in that order.
class ContainerNamesTest : public ::testing::Test {
  protected:
    void add(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            auto* component = new tarnkit::Component(name.c_str(), "", &container_);
            container_.AddComponent(component);
            added_.push_back(component);
        }
    }

    // Takes the component out; the test owns it from then on.
    void remove(std::size_t index) {
        ASSERT_TRUE(container_.RemoveComponent(added_[index]));
        removed_.emplace_back(added_[index]);
    }

    tarnkit::Container container_{"box", "", nullptr};
    std::vector<Smp::IComponent*> added_;
    std::vector<std::unique_ptr<Smp::IComponent>> removed_;
};

// GetComponent and GetChild give the first held component of a name; when it is taken out
// the next namesake takes its place, and a name with no holder left finds nothing.
TEST_F(ContainerNamesTest, FirstOfANameThroughRemovals) {
    add({"a", "x", "b", "x", "x"});
    const struct {
        std::size_t removedIndex;  // taken out before the look-up
        int expectedIndex;         // the component found by "x"; -1 for none
    } steps[] = {{2, 1}, {1, 3}, {4, 3}, {3, -1}};
    EXPECT_EQ(container_.GetComponent("x"), added_[1]);
    for (const auto& step : steps) {
        remove(step.removedIndex);
        Smp::IComponent* expected = step.expectedIndex < 0 ? nullptr : added_[step.expectedIndex];
        EXPECT_EQ(container_.GetComponent("x"), expected) << step.removedIndex;
        EXPECT_EQ(container_.GetChild("x"), expected) << step.removedIndex;
    }
    EXPECT_EQ(container_.GetComponent("a"), added_[0]);
    EXPECT_EQ(container_.GetComponent("b"), nullptr);
    EXPECT_EQ(container_.GetCount(), 1);
}

// A component held once cannot be added again, whether it is the first of its name or a
// later namesake; one taken out can be added back, behind the others of its name.
TEST_F(ContainerNamesTest, EachComponentIsHeldOnce) {
    add({"x", "x"});
    for (Smp::IComponent* component : added_) {
        EXPECT_THROW(container_.AddComponent(component), std::invalid_argument);
    }
    remove(0);
    container_.AddComponent(removed_.back().release());
    EXPECT_EQ(container_.GetComponent("x"), added_[1]);
    EXPECT_EQ(container_.GetChild("[1]"), added_[0]);
    EXPECT_FALSE(container_.RemoveComponent(nullptr));
    EXPECT_EQ(container_.GetComponent(nullptr), nullptr);
}

// Among many components each name finds its own, and element names still find positions.
TEST_F(ContainerNamesTest, ManyNamesEachFindTheirComponent) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("leaf" + std::to_string(i));
    }
    add(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(container_.GetChild(names[i].c_str()), added_[i]) << names[i];
    }
    EXPECT_EQ(container_.GetChild("[4999]"), added_[4999]);
    EXPECT_EQ(container_.GetChild("leaf5000"), nullptr);
}

// Threads look names up while the owner adds components and then takes them out again: a
// look-up finds nothing or the component of that name, never another, and never crashes.
TEST_F(ContainerNamesTest, LookUpsWhileComponentsComeAndGo) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("x" + std::to_string(i));
    }
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (std::size_t reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&, reader] {
            for (std::size_t i = reader; !done; i = (i + 7919) % names.size()) {
                const Smp::IObject* child = container_.GetChild(names[i].c_str());
                const Smp::IComponent* component = container_.GetComponent(names[i].c_str());
                if ((child != nullptr && names[i] != child->GetName()) ||
                    (component != nullptr && names[i] != component->GetName())) {
                    ++wrong;
                }
            }
        });
    }
    add(names);
    for (std::size_t i = 0; i < added_.size(); ++i) {
        remove(i);
    }
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(container_.GetCount(), 0);
}

}  // namespace
