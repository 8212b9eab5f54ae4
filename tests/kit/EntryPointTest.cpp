/*
 * Tests for entry points and their publisher. A plain entry point runs nothing and only reports
 * its name, description and parent. TEntryPoint binds a target pointer to a member-function
 * pointer and calls that member, with virtual dispatch, on each Execute. The publisher looks up
 * entry points by exact name, returns the first of duplicate names, and deletes the entry points
 * it holds when it is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnkit/EntryPoint.h"
#include "tarnkit/EntryPointPublisher.h"

namespace {

// The entry points' target: run counts its calls, and hook records which class's override ran.
class Target {
  public:
    void run() { ++runs; }
    virtual void hook() { calls.push_back("Target"); }
    virtual ~Target() = default;

    int runs = 0;
    std::vector<std::string> calls;
};

// Overrides hook so that a call through &Target::hook shows whether dispatch reached the derived
// class.
class DerivedTarget : public Target {
  public:
    void hook() override { calls.push_back("DerivedTarget"); }
};

// A publisher whose entry points count their own deletions.
class CountedEntryPoint : public tarnkit::EntryPoint {
  public:
    CountedEntryPoint(Smp::String8 name, int& deletions)
        : EntryPoint(name, "counted", nullptr), deletions_(deletions) {}
    // Bumps a counter owned by the test, so the count can be read after the publisher and its
    // entry points are gone.
    ~CountedEntryPoint() override { ++deletions_; }

  private:
    // The referenced int must outlive this entry point; the test declares it outside the
    // publisher's scope.
    int& deletions_;
};

class Publisher : public tarnkit::Object, public tarnkit::EntryPointPublisher {
  public:
    // Adds "first" twice and then a null entry; the test expects all four in the collection,
    // including the duplicate and the null.
    explicit Publisher(int& deletions) : Object("publisher", "", nullptr, false) {
        for (const char* name : {"first", "second", "first"}) {
            AddEntryPoint(new CountedEntryPoint(name, deletions));
        }
        AddEntryPoint(nullptr);
    }
};

TEST(EntryPoint, PlainExecuteDoesNothing) {
    tarnkit::Object owner("owner", "", nullptr, false);
    const tarnkit::EntryPoint entryPoint("ep", "does nothing", &owner);
    entryPoint.Execute();
    EXPECT_STREQ(entryPoint.GetName(), "ep");
    EXPECT_STREQ(entryPoint.GetDescription(), "does nothing");
    EXPECT_EQ(entryPoint.GetParent(), &owner);
    EXPECT_EQ(entryPoint.GetChild("ep"), nullptr);
}

TEST(TEntryPoint, ExecuteCallsTheMemberOnTheTarget) {
    Target target;
    const tarnkit::TEntryPoint<Target*, void (Target::*)()> entryPoint("run", "", nullptr, &target,
                                                                       &Target::run);
    entryPoint.Execute();
    entryPoint.Execute();
    EXPECT_EQ(target.runs, 2);
}

TEST(TEntryPoint, VirtualMembersAreCalledVirtually) {
    DerivedTarget target;
    const tarnkit::TEntryPoint<Target*, void (Target::*)()> entryPoint("hook", "", nullptr, &target,
                                                                       &Target::hook);
    entryPoint.Execute();
    EXPECT_EQ(target.calls, std::vector<std::string>{"DerivedTarget"});
}

// "First" differs only in case and finds nothing; the second "first" (index 2) is shadowed by the
// one at index 0.
TEST(EntryPointPublisher, LooksUpByExactNameAndOwnsItsEntryPoints) {
    int deletions = 0;
    {
        Publisher publisher(deletions);
        const Smp::EntryPointCollection* all = publisher.GetEntryPoints();
        ASSERT_EQ(all->size(), 4u);
        const struct {
            const char* name;
            Smp::IEntryPoint* expected;
        } cases[] = {{"first", all->at(std::size_t{0})},
                     {"second", all->at(std::size_t{1})},
                     {"First", nullptr},
                     {"third", nullptr}};
        for (const auto& c : cases) {
            EXPECT_EQ(publisher.GetEntryPoint(c.name), c.expected) << c.name;
        }
    }
    // Three entry points were allocated, so three deletions; the null entry adds none.
    EXPECT_EQ(deletions, 3);
}

}  // namespace
