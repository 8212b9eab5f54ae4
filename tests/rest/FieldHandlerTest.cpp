#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldHandler.h"
#include "HexImage.h"
#include "RestFakes.h"

namespace corvanite {
namespace rest {
namespace {

using Handler = RestService::FieldHandler;
using resttest::FakeField;
using resttest::FakeSimpleField;

// What a write does with an image: restores it, refuses it after trying (too short: the
// bytes held before are restored again), or refuses it before any restore (not digits).
enum class Outcome { Written, TooShort, NotDigits };

struct RestoreCase {
    std::string text;
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
    Outcome outcome;
};

TEST(FieldHandlerRestoreTest, ReadsBytesFromTheFrontOfTheText) {
    const RestoreCase cases[] = {
        {"00ab7f", {1, 2, 3}, {0x00, 0xab, 0x7f}, Outcome::Written},
        {"0A", {0}, {0x0a}, Outcome::Written},  // digits of either case
        {"aBcDeF", {0, 0, 0}, {0xab, 0xcd, 0xef}, Outcome::Written},
        {"0102030405", {9, 9}, {0x01, 0x02}, Outcome::Written},  // leftover characters dropped
        {"", {7}, {7}, Outcome::Written},                        // empty: no restore at all
        {"ff", {1, 2}, {1, 2}, Outcome::TooShort},               // too short: nothing written
        {"ab1", {1, 2}, {1, 2}, Outcome::TooShort},  // a single leftover digit is no byte
        {"0g", {1}, {1}, Outcome::NotDigits},
        {"zz", {1}, {1}, Outcome::NotDigits},
        {" 0a", {1}, {1}, Outcome::NotDigits},
        {"0x1f", {1, 2}, {1, 2}, Outcome::NotDigits},
        {"01ff-1", {1, 2}, {1, 2}, Outcome::NotDigits},  // also beyond the field's bytes
        {std::string("0\0", 2), {1}, {1}, Outcome::NotDigits},
        {"\xc3\xa9", {1}, {1}, Outcome::NotDigits},
    };
    for (const RestoreCase& c : cases) {
        FakeField field("opaque");
        field.bytes = c.before;
        Handler handler(&field, "FieldHandler", "", nullptr);
        if (c.outcome == Outcome::Written) {
            handler.setBinValue(c.text);
        } else {
            EXPECT_THROW(handler.setBinValue(c.text), Handler::BadImage) << c.text;
        }
        EXPECT_EQ(field.bytes, c.after) << c.text;
        const int restores = c.text.empty() || c.outcome == Outcome::NotDigits ? 0
                             : c.outcome == Outcome::TooShort                  ? 2
                                                                               : 1;
        EXPECT_EQ(field.restores, restores) << c.text;
    }
}

TEST(FieldHandlerTest, IsAStorageWithoutFiles) {
    Handler handler(nullptr, "FieldHandler", "", nullptr);
    EXPECT_EQ(handler.GetStateVectorFileName(), nullptr);
    EXPECT_EQ(handler.GetStateVectorFilePath(), nullptr);
}

// The digits of a field's image, exported for whoever reads images.
TEST(HexImageTest, WritesEachByteAsTwoOfTheExportedDigits) {
    EXPECT_STREQ(corvanite::rest::_hexDigit, "0123456789abcdef");
    HexImage image;
    const unsigned char bytes[] = {0x00, 0x9a, 0xff, 0x10};
    image.Store(bytes, sizeof bytes);
    EXPECT_EQ(image.text(), "009aff10");
}

TEST(FieldHandlerWriteTest, WritesASimpleFieldFromItsByteImage) {
    FakeSimpleField simple("int32", 0);
    Handler(&simple, "FieldHandler", "", nullptr).setBinValue("2a000000");
    EXPECT_EQ(simple.GetValue().value.int32Value, 42);
}

// What the field throws reaches the caller, the field left as it was.
TEST(FieldHandlerFailureTest, FailureOfTheFieldReachesTheCaller) {
    FakeField storeFails("opaque");
    storeFails.bytes = {1};
    storeFails.failStore = true;
    FakeField restoreFails("opaque");
    restoreFails.bytes = {1};
    restoreFails.failRestore = true;
    for (FakeField* field : {&storeFails, &restoreFails}) {
        try {
            Handler(field, "FieldHandler", "", nullptr).setBinValue("02");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "field operation refused");
        }
        EXPECT_EQ(field->bytes, std::vector<unsigned char>{1});
    }
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
