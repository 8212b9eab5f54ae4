#include <gtest/gtest.h>

#include <vector>

#include "CastCache.h"

namespace corvanite {
namespace sys {
namespace {

// Classes where the distance from a base to a target differs: by base order, by which of two
// subobjects of one base is cast, and by where a virtual base lies in the whole object.
struct Named {
    virtual ~Named() = default;
    int tag = 0;
};
struct Counted {
    virtual ~Counted() = default;
    long count = 0;
};
struct NamedFirst : Named, Counted {};
struct CountedFirst : Counted, Named {};
struct OnlyNamed : Named {};
struct NamedA : Named {};
struct NamedB : Named {};
struct NamedTwice : NamedA, NamedB, Counted {};
struct VirtuallyNamed : virtual Named, Counted {};
struct Derived : VirtuallyNamed {
    double extra = 0;
};

TEST(CastCacheTest, CastsAsDynamicCastDoesEachTime) {
    NamedFirst namedFirst;
    CountedFirst countedFirst;
    OnlyNamed onlyNamed;
    NamedTwice twice;
    VirtuallyNamed virtuallyNamed;
    Derived derived;
    const std::vector<Named*> objects = {
        &namedFirst,     &countedFirst, &onlyNamed, static_cast<NamedA*>(&twice),
        &virtuallyNamed, &derived,      nullptr,    static_cast<NamedB*>(&twice)};
    CastCache casts;
    for (int round = 0; round < 3; ++round) {
        for (Named* object : objects) {
            EXPECT_EQ(casts.cast<Counted>(object), dynamic_cast<Counted*>(object));
            const Named* constant = object;
            EXPECT_EQ(casts.cast<const Counted>(constant), dynamic_cast<const Counted*>(constant));
            EXPECT_EQ(casts.cast<NamedFirst>(object), dynamic_cast<NamedFirst*>(object));
        }
    }
}

}  // namespace
}  // namespace sys
}  // namespace corvanite
