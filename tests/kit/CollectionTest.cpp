/*
 * Checks tarnkit::Collection, a sequence of IObject pointers that may include nulls. The cases
 * cover lookup by name and by position, iteration in append order, the empty case, removal, and
 * the fact that it never deletes what it holds. OwnedCollection, by contrast, deletes each
 * non-null element when it is destroyed. Item counts its own deletions through a pointer so that
 * ownership can be observed. A last case appends from one thread while another thread iterates and
 * looks up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarnkit/Collection.h"
#include "tarnkit/Object.h"

namespace {

// An element that counts its deletions.
class Item : public tarnkit::Object {
  public:
    // deletions may be null, and then nothing is counted. The last Object argument is false, which
    // skips the name check.
    Item(Smp::String8 name, int* deletions)
        : Object(name, "", nullptr, false), deletions_(deletions) {}
    ~Item() override {
        if (deletions_ != nullptr) {
            ++*deletions_;
        }
    }

  private:
    int* deletions_;
};

// Lookup by name returns the first element whose name matches exactly, skipping nulls; a null or
// empty name finds nothing.
TEST(Collection, AtByName) {
    Item a("a", nullptr), firstB("b", nullptr), secondB("b", nullptr);
    tarnkit::Collection<Smp::IObject> items;
    items.append(nullptr);
    items.append(&a);
    items.append(&firstB);
    items.append(&secondB);
    const struct {
        const char* name;
        Smp::IObject* expected;
    } cases[] = {
        {"a", &a},       // a null element in front of the match is skipped
        {"b", &firstB},  // the first of two
        {"c", nullptr},  // missing
        {"A", nullptr},  // case matters
        {"", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items.at(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(items.at(static_cast<Smp::String8>(nullptr)), nullptr);
}

// Positions count null slots too, so size is 3 and position 1 yields null. Any position at or past
// the end, up to SIZE_MAX, yields null rather than throwing.
TEST(Collection, AtByPosition) {
    Item a("a", nullptr), b("b", nullptr);
    tarnkit::Collection<Smp::IObject> items;
    items.append(&a);
    items.append(nullptr);
    items.append(&b);
    const struct {
        std::size_t position;
        Smp::IObject* expected;
    } cases[] = {{0, &a}, {1, nullptr}, {2, &b}, {3, nullptr}, {4, nullptr}, {SIZE_MAX, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(items.at(c.position), c.expected) << c.position;
    }
    EXPECT_EQ(items.size(), 3u);
    EXPECT_FALSE(items.empty());
}

TEST(Collection, IteratorsWalkPositionsInOrder) {
    Item a("a", nullptr), b("b", nullptr);
    tarnkit::Collection<Smp::IObject> items;
    items.append(&a);
    items.append(nullptr);
    items.append(&b);
    std::vector<Smp::IObject*> walked;
    for (Smp::IObject* item : items) {
        walked.push_back(item);
    }
    EXPECT_EQ(walked, (std::vector<Smp::IObject*>{&a, nullptr, &b}));
    EXPECT_EQ(items.begin().position(), 0u);
    EXPECT_EQ(items.end().position(), 3u);
}

TEST(Collection, Empty) {
    const tarnkit::Collection<Smp::IObject> items;
    EXPECT_EQ(items.size(), 0u);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(items.begin(), items.end());
    EXPECT_EQ(items.at("a"), nullptr);
    EXPECT_EQ(items.at(std::size_t{0}), nullptr);
}

TEST(Collection, DoesNotOwnItsElements) {
    int deletions = 0;
    Item a("a", &deletions);
    {
        tarnkit::Collection<Smp::IObject> items;
        items.append(&a);
    }
    EXPECT_EQ(deletions, 0);
}

TEST(Collection, RemoveTakesTheFirstOccurrenceOut) {
    Item a("a", nullptr), b("b", nullptr);
    tarnkit::Collection<Smp::IObject> items;
    items.append(&a);
    items.append(&b);
    EXPECT_TRUE(items.remove(&a));
    EXPECT_FALSE(items.remove(&a));
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(items.at(std::size_t{0}), &b);
}

// Each layout marks which slots hold a new Item (true) and which hold null. After the collection
// leaves scope, the deletion count must equal the number of true slots, e.g. 2 for {false, true,
// true, false}.
TEST(OwnedCollection, DeletesOnlyNonNullElements) {
    const std::vector<std::vector<bool>> layouts = {
        {}, {true}, {false}, {true, false, true}, {false, false}, {false, true, true, false}};
    for (const auto& layout : layouts) {
        int deletions = 0;
        int expected = 0;
        {
            tarnkit::OwnedCollection<Smp::IObject> items;
            for (bool present : layout) {
                items.append(present ? new Item("x", &deletions) : nullptr);
                expected += present ? 1 : 0;
            }
            EXPECT_EQ(items.size(), layout.size());
        }
        EXPECT_EQ(deletions, expected) << layout.size() << " elements";
    }
}

// While the main thread appends 2000 items, the reader keeps iterating and looking up by name and
// by an index taken from size(). It must never see a null slot, even mid-growth.
TEST(Collection, GrowsWhileOtherThreadsRead) {
    // As a component publishing late while a server walks its fields.
    constexpr int count = 2000;
    std::vector<std::unique_ptr<Item>> owned;
    for (int i = 0; i < count; ++i) {
        owned.push_back(std::make_unique<Item>(("i" + std::to_string(i)).c_str(), nullptr));
    }
    tarnkit::Collection<Smp::IObject> items;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            for (Smp::IObject* item : items) {
                EXPECT_NE(item, nullptr);
            }
            items.at("i1999");
            items.at(items.size() / 2);
        }
    });
    for (int i = 0; i < count; ++i) {
        items.append(owned[i].get());
    }
    done = true;
    reader.join();
    EXPECT_EQ(items.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(items.at("i1999"), owned.back().get());
}

}  // namespace
