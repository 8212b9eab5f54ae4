/*
 * Tests for the kit's exception texts and copies. ExInvalidParent builds "'sender' cannot have
 * 'parent' as its parent", writing 'null' when there is no parent. Copy assignment and copy
 * construction keep both that text and the three object pointers. ExInvalidType uses its message
 * unchanged as what(), and a null message gives "".
 */
#include <gtest/gtest.h>

#include <string>

#include "tarnkit/Exception.h"
#include "tarnkit/Object.h"

namespace {

TEST(ExInvalidParent, NamesSenderAndParent) {
    tarnkit::Object sender("rest", "", nullptr, false);
    tarnkit::Object parent("m1", "", nullptr, false);
    const tarnkit::ExInvalidParent withParent(&sender, &parent, nullptr);
    const tarnkit::ExInvalidParent withoutParent(&sender, nullptr, nullptr);
    EXPECT_STREQ(withParent.what(), "'rest' cannot have 'm1' as its parent");
    EXPECT_STREQ(withoutParent.what(), "'rest' cannot have 'null' as its parent");
    EXPECT_STREQ(withParent.GetName(), "InvalidParent");
}

TEST(ExInvalidParent, ThrownCopyKeepsTextsAndObjects) {
    tarnkit::Object sender("rest", "", nullptr, false);
    tarnkit::Object parent("m1", "", nullptr, false);
    tarnkit::Object expected("sim", "", nullptr, false);
    // Built with null pointers only so the catch block has something to assign into.
    tarnkit::ExInvalidParent caught(nullptr, nullptr, nullptr);
    try {
        throw tarnkit::ExInvalidParent(&sender, &parent, &expected);
    } catch (const tarnkit::ExInvalidParent& e) {
        // Copy assignment; the caught temporary is gone after the handler, so caught must carry
        // its own data.
        caught = e;
    }
    const tarnkit::ExInvalidParent copy(caught);
    const tarnkit::ExInvalidParent* both[] = {&caught, &copy};
    for (const tarnkit::ExInvalidParent* e : both) {
        EXPECT_STREQ(e->what(), "'rest' cannot have 'm1' as its parent");
        EXPECT_STREQ(e->GetMessage(), e->what());
        EXPECT_STREQ(e->GetName(), "InvalidParent");
        EXPECT_STRNE(e->GetDescription(), "");
        EXPECT_EQ(e->GetSender(), &sender);
        EXPECT_EQ(e->GetInvalidParent(), &parent);
        EXPECT_EQ(e->GetExpected(), &expected);
    }
    // Equal strings would also pass if the text were shared; comparing the pointers shows each
    // object keeps separate storage.
    EXPECT_NE(copy.what(), caught.what());  // each copy holds its own text
}

TEST(ExInvalidType, WhatIsTheMessageAsGiven) {
    tarnkit::Object sender("m", "", nullptr, false);
    try {
        throw tarnkit::ExInvalidType(&sender, "field 'x' is no Int32");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "field 'x' is no Int32");
    }
    // A null message must yield an empty what(), not a null pointer.
    EXPECT_STREQ(tarnkit::ExInvalidType(nullptr, nullptr).what(), "");
}

}  // namespace
