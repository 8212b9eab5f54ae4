// The builder's Connect phase in plain C++, over values that record what it reads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BuilderFixture.h"
#include "builder/BuilderWiring.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using Reads = std::vector<std::string>;

// A value of a simulation table: nil, a text, a number (an integer or not), or a table of
// pairs in their order; names and fields read are recorded.
class FakeValue : public EntryValue {
  public:
    using Pairs = std::vector<std::pair<FakeValue, FakeValue>>;

    // Nil: name throws, nameIfString gives an empty string, number and integer give nullopt, and
    // withField visits another nil.
    explicit FakeValue(Reads& reads) : reads_(&reads) {}
    FakeValue(Reads& reads, std::string text) : reads_(&reads), kind_(Kind::text), text_(text) {}
    // integral picks the kind: integer() answers only for integral values while number() answers
    // for both, so number(3) yields no repeat count.
    FakeValue(Reads& reads, double number, bool integral)
        : reads_(&reads), kind_(integral ? Kind::integer : Kind::number), value_(number) {}
    // The pairs sit behind a shared_ptr, so copies of a table share the same pairs.
    FakeValue(Reads& reads, Pairs pairs)
        : reads_(&reads), kind_(Kind::table), pairs_(std::make_shared<Pairs>(std::move(pairs))) {}

    // Logs the key even when it is absent; visits the first pair whose key is that text, else a
    // nil, which is also what any non-table gives.
    void withField(const char* key, const std::function<void(EntryValue&)>& visit) override {
        reads_->push_back(std::string("field ") + key);
        FakeValue nil(*reads_);
        for (auto& pair : kind_ == Kind::table ? *pairs_ : Pairs{}) {
            if (pair.first.kind_ == Kind::text && pair.first.text_ == key) {
                visit(pair.second);
                return;
            }
        }
        visit(nil);
    }
    // checkEntry comes first because pairs_ is null for every non-table.
    void forEachPair(const std::function<void(EntryValue&, EntryValue&)>& visit) override {
        checkEntry();
        for (auto& pair : *pairs_) {
            visit(pair.first, pair.second);
        }
    }
    bool isTable() override { return kind_ == Kind::table; }
    void checkEntry() override {
        if (kind_ != Kind::table) {
            throw std::runtime_error("not a table");
        }
    }
    // Only text is a name, and only a name read is logged; reading a number key as a name throws.
    std::string name() override {
        if (kind_ != Kind::text) {
            throw std::runtime_error("not a name");
        }
        reads_->push_back("name " + text_);
        return text_;
    }
    // Non-text gives an empty string without logging, so it leaves no trace in the reads.
    std::string nameIfString() override { return kind_ == Kind::text ? name() : std::string(); }
    std::optional<double> number() override {
        return kind_ == Kind::number || kind_ == Kind::integer ? std::optional<double>(value_)
                                                               : std::nullopt;
    }
    // Truncates the stored double, and only values built as integral answer.
    std::optional<Smp::Int64> integer() override {
        return kind_ == Kind::integer ? std::optional<Smp::Int64>(static_cast<Smp::Int64>(value_))
                                      : std::nullopt;
    }
    // The wiring reads no component entries and writes no fields.
    void forEachChild(bool, const std::function<void(const std::string&, EntryReader&)>&) override {
        throw std::logic_error("not read by the wiring");
    }
    void writeSimple(Smp::ISimpleField&, Smp::PrimitiveTypeKind) override {
        throw std::logic_error("not read by the wiring");
    }
    void writeArray(Smp::ISimpleArrayField&, Smp::PrimitiveTypeKind) override {
        throw std::logic_error("not read by the wiring");
    }

  private:
    enum class Kind { nil, text, number, integer, table };

    Reads* reads_;
    Kind kind_ = Kind::nil;
    std::string text_;
    double value_ = 0;
    std::shared_ptr<Pairs> pairs_;
};

class WiringTest : public BuilderFixture {
  protected:
    // Builds two AllKinds components, a and b, with nothing wired, configures and connects them,
    // then drops their log so each test sees only the wiring's records.
    WiringTest() {
        build(R"({ libraries = { PKG }, connections = {}, schedule = {}, components = {
            a = { type = "testpkg::AllKinds" }, b = { type = "testpkg::AllKinds" } } })");
        configureAndConnect();
        takeLog();
    }
    FakeValue text(const std::string& value) { return FakeValue(reads_, value); }
    FakeValue number(double value) { return FakeValue(reads_, value, false); }
    FakeValue integer(int value) { return FakeValue(reads_, value, true); }
    FakeValue table(FakeValue::Pairs pairs) { return FakeValue(reads_, std::move(pairs)); }
    // Wires a root that holds only "connections" and "schedule", clearing reads first so they hold
    // only what wire reads.
    void wire(FakeValue::Pairs connections, FakeValue::Pairs schedule) {
        FakeValue root =
            table({{text("connections"), table(connections)}, {text("schedule"), table(schedule)}});
        reads_.clear();
        BuilderWiring(simulator_, builder_, simulator_->GetLogger()).wire(root);
    }

    Reads reads_;
};

TEST_F(WiringTest, EveryConnectionIsMadeBeforeTheScheduleIsRead) {
    // Each connection is keyed by its target and gives its source, as one text or as a table of
    // texts; the second connection's source does not exist.
    wire({{text("/Models/b/inInt32"), text("/Models/a/outInt32")},
          {text("/Models/a/outInt32"), table({{integer(1), text("/Models/b/missing")}})}},
         {});
    // Both connections' names are read, key before value, and "field schedule" comes only after
    // the failing one, so a missing source is logged and the wiring goes on; the list's integer
    // key 1 is never read as a name.
    EXPECT_EQ(reads_,
              (Reads{"field connections", "name /Models/b/inInt32", "name /Models/a/outInt32",
                     "name /Models/a/outInt32", "name /Models/b/missing", "field schedule"}));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "4 Connecting field /Models/a/outInt32 to /Models/b/inInt32",
                             "3 Can't connect fields or add components link, from object "
                             "/Models/b/missing not found"}));
}

TEST_F(WiringTest, AnEntryIsReadOnlyAsFarAsItsSchedulingNeeds) {
    // A named entry's key is never read (a number would fail as a name); the cycle time stops
    // at the first unit that gives a count; a float repeat count is no count.
    wire({}, {{integer(7), table({{text("name"), text("/Models/a/step")},
                                  {text("cycleTime_s"), number(0.0)},
                                  {text("cycleTime_ms"), number(1.5)},
                                  {text("cycleTime_us"), number(9)},
                                  {text("repetitions"), number(3)}})}});
    // cycleTime_s's 0.0 does not end the search but cycleTime_ms's 1.5 does, giving 1.5 ×
    // 1,000,000 = 1500000ns, and cycleTime_us is never read; every offset unit is read, all
    // absent, so simulationTime=0ns, and number(3) is not integral, so repeat=-1.
    EXPECT_EQ(reads_,
              (Reads{"field connections", "field schedule", "field name", "name /Models/a/step",
                     "field cycleTime_s", "field cycleTime_ms", "field offset_s", "field offset_ms",
                     "field offset_us", "field offset_ns", "field repetitions",
                     "field startOnEvent", "field stopOnEvent"}));
    EXPECT_EQ(takeLog(), std::vector<std::string>{
                             "4 scheduled /Models/a/step: cycleTime=1500000ns, repeat=-1, "
                             "simulationTime=0ns"});
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
