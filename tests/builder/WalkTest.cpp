// The builder's walk in plain C++, over entries that record what the walk reads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BuilderFixture.h"
#include "Smp/ISimpleField.h"
#include "builder/BuilderWalk.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using Reads = std::vector<std::string>;

// Declared ahead because FakeValue keeps its children as FakeEntry values, and
// FakeValue::forEachChild is defined only once FakeEntry is complete.
class FakeEntry;

// A value: a table of child entries, or an Int32 initial value of a simple field; reads and
// writes are recorded.
class FakeValue : public EntryValue {
  public:
    // A number value is no table, so forEachChild on it throws; initial_ is what writeSimple puts
    // into a field.
    FakeValue(Reads& reads, int number) : reads_(reads), initial_(number) {}
    FakeValue(Reads& reads, std::vector<std::pair<std::string, FakeEntry>> children)
        : reads_(reads), table_(true), children_(std::move(children)) {}

    void forEachChild(bool nameFirst,
                      const std::function<void(const std::string&, EntryReader&)>& visit) override;
    // Logs before setting, so each write shows up right after the key that caused it; for example,
    // an initial 5 written to int32 logs "write 5 PTK_Int32".
    void writeSimple(Smp::ISimpleField& field, Smp::PrimitiveTypeKind kind) override {
        reads_.push_back("write " + std::to_string(initial_) + " " + Smp::toString(kind));
        field.SetValue(Smp::AnySimple(kind, Smp::Int32(initial_)));
    }
    // Throwing here makes any walk that reaches an array field fail the test.
    void writeArray(Smp::ISimpleArrayField&, Smp::PrimitiveTypeKind) override {
        throw std::logic_error("these entries give no array");
    }
    // The walk reads entries and initial values only.
    void withField(const char*, const std::function<void(EntryValue&)>&) override { unread(); }
    void forEachPair(const std::function<void(EntryValue&, EntryValue&)>&) override { unread(); }
    // These non-void overrides need no return statement, because unread is [[noreturn]] and always
    // throws.
    bool isTable() override { unread(); }
    void checkEntry() override { unread(); }
    std::string name() override { unread(); }
    std::string nameIfString() override { unread(); }
    std::optional<double> number() override { unread(); }
    std::optional<Smp::Int64> integer() override { unread(); }

  private:
    [[noreturn]] static void unread() { throw std::logic_error("the walk reads no such value"); }

    // A reference to the fixture's shared log, so the fixture must outlive every value it makes.
    Reads& reads_;
    bool table_ = false;
    int initial_ = 0;
    std::vector<std::pair<std::string, FakeEntry>> children_;
};

class FakeEntry : public EntryReader {
  public:
    // The log is held by pointer so an entry stays copy-assignable when copied into a parent's
    // children; copies share the same key values through their shared_ptrs.
    FakeEntry(Reads& reads, std::string type,
              std::vector<std::pair<std::string, std::shared_ptr<FakeValue>>> keys = {})
        : reads_(&reads), type_(std::move(type)), keys_(std::move(keys)) {}

    std::string type() override {
        reads_->push_back("type " + type_);
        return type_;
    }
    std::string description() override {
        reads_->push_back("description");
        return "from the walk";
    }
    // Logs each key before visiting it, so a write caused by the visit follows its "key" record.
    void forEachKey(const std::function<void(const std::string&, EntryValue&)>& visit) override {
        for (auto& key : keys_) {
            reads_->push_back("key " + key.first);
            visit(key.first, *key.second);
        }
    }

  private:
    Reads* reads_;
    std::string type_;
    std::vector<std::pair<std::string, std::shared_ptr<FakeValue>>> keys_;
};

// Refuses non-tables with runtime_error, so a walk that took a number key for a container would
// throw; the flag only picks the log prefix, which shows whether the walk asked for names first.
void FakeValue::forEachChild(bool nameFirst,
                             const std::function<void(const std::string&, EntryReader&)>& visit) {
    if (!table_) {
        throw std::runtime_error("not a table");
    }
    for (auto& child : children_) {
        reads_.push_back(std::string(nameFirst ? "name first " : "entry first ") + child.first);
        visit(child.first, child.second);
    }
}

class WalkTest : public BuilderFixture {
  protected:
    // Loads the test package so that the walk can make the testpkg types its entries name.
    WalkTest() { simulator_->LoadLibrary(CORVANITE_TESTPKG, Smp::LLF_Default); }

    std::shared_ptr<FakeValue> number(int value) {
        return std::make_shared<FakeValue>(reads_, value);
    }
    std::shared_ptr<FakeValue> table(std::vector<std::pair<std::string, FakeEntry>> children) {
        return std::make_shared<FakeValue>(reads_, std::move(children));
    }
    // A root "root" of AllKinds with a leaf "leaf=script" in its container "children".
    std::shared_ptr<FakeValue> components(int rootValue, int leafValue) {
        FakeEntry leaf(reads_, "testpkg::Leaf", {{"value", number(leafValue)}});
        FakeEntry root(reads_, "testpkg::AllKinds",
                       {{"type", number(0)},
                        {"int32", number(rootValue)},
                        {"children", table({{"leaf=script", leaf}})}});
        return table({{"root", root}});
    }
    // The text form of a simple field's value at path, e.g. "5" for an Int32 of 5.
    std::string value(const std::string& path, const char* field) {
        return Smp::toString(component(path)->GetSimpleValue(field));
    }

    Reads reads_;
};

TEST_F(WalkTest, OneRecursionCreatesAndThenInitialises) {
    BuilderWalk walk(simulator_, builder_);
    // The create pass reads names, types, descriptions and every key of a composite, yet writes
    // nothing.
    walk.create(*components(5, 9));
    // A leaf is no composite: its entry is not walked when it is made.
    EXPECT_EQ(reads_, (Reads{"name first root", "type testpkg::AllKinds", "description", "key type",
                             "key int32", "key children", "name first leaf=script",
                             "type testpkg::Leaf", "description"}));
    ASSERT_NE(component("/Models/root/children/leaf=script"), nullptr);
    EXPECT_STREQ(component("/Models/root")->GetDescription(), "from the walk");

    // Publish comes before initialise; the reads and log are cleared so the checks see this pass
    // alone.
    simulator_->Publish();
    reads_.clear();
    takeLog();
    walk.initialise(*components(5, 9));
    // No descriptions are read now; "key type" gives no write, 5 and 9 are written, and the nested
    // entry is asked for with "entry first".
    EXPECT_EQ(reads_, (Reads{"name first root", "type testpkg::AllKinds", "key type", "key int32",
                             "write 5 PTK_Int32", "key children", "entry first leaf=script",
                             "key value", "write 9 PTK_Int32"}));
    EXPECT_EQ(value("/Models/root", "int32"), "5");
    EXPECT_EQ(value("/Models/root/children/leaf=script", "value"), "9");
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST_F(WalkTest, EntriesOfNoComponentAreReadAndLogged) {
    BuilderWalk walk(simulator_, builder_);
    simulator_->Publish();
    FakeEntry ghost(reads_, "testpkg::Leaf", {{"value", number(1)}});
    // ghost was never created, so initialise reads its type and keys, writes nothing and logs one
    // record naming it.
    walk.initialise(*table({{"ghost", ghost}}));
    EXPECT_EQ(reads_, (Reads{"name first ghost", "type testpkg::Leaf", "key value"}));
    EXPECT_EQ(takeLog(),
              std::vector<std::string>{"2 No component found for the initial values of ghost"});
}

TEST_F(WalkTest, TheReservedKeysAreNeitherContainersNorFields) {
    BuilderWalk walk(simulator_, builder_);
    // The keys "type" and "description" hold numbers here: read as containers they would throw
    // "not a table", and read as fields they would log a write.
    FakeEntry reserved(reads_, "testpkg::Reserved",
                       {{"type", number(1)}, {"description", number(2)}});
    walk.create(*table({{"r", reserved}}));
    simulator_->Publish();
    walk.initialise(*table({{"r", reserved}}));
    for (const std::string& read : reads_) {
        EXPECT_EQ(read.find("write"), std::string::npos) << read;
    }
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
