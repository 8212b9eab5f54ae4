#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FieldHandler.h"
#include "RestFakes.h"

namespace corvanite {
namespace rest {
namespace {

using Handler = RestService::FieldHandler;
using resttest::FakeArrayField;
using resttest::FakeField;
using resttest::FakeSimpleField;

TEST(HexDigitTest, IsTheLowercaseDigits) {
    EXPECT_STREQ(_hexDigit, "0123456789abcdef");
}

struct StoreCase {
    std::vector<unsigned char> bytes;
    std::string text;
};

TEST(FieldHandlerStoreTest, WritesTwoLowercaseDigitsPerByteHighHalfFirst) {
    const StoreCase cases[] = {
        {{}, ""},
        {{0x00, 0xab, 0x7f}, "00ab7f"},
        {{0xff, 0x10, 0x01}, "ff1001"},
    };
    for (const StoreCase& c : cases) {
        FakeField field("opaque");
        field.bytes = c.bytes;
        // The image is what a read of a field that is neither simple nor array gives.
        Handler reader(&field, "FieldHandler", "", nullptr);
        EXPECT_EQ(reader.getValue(), std::vector<std::string>{c.text});
    }
}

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

Handler handlerOf(Smp::IField* field) {
    return Handler(field, "FieldHandler", "", nullptr);
}

TEST(FieldHandlerReadTest, ReadsSimpleAndArrayFieldsAsTexts) {
    FakeSimpleField simple("int32", -42);
    FakeArrayField empty("a0", {});
    FakeArrayField one("a1", {7});
    FakeArrayField three("a3", {1, 2, 3});
    EXPECT_EQ(handlerOf(&simple).getValue(), std::vector<std::string>{"-42"});
    EXPECT_EQ(handlerOf(&empty).getValue(), std::vector<std::string>{""});
    EXPECT_EQ(handlerOf(&one).getValue(), std::vector<std::string>{"7"});
    EXPECT_EQ(handlerOf(&three).getValue(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(FieldHandlerWriteTest, WritesASimpleFieldFromItsByteImage) {
    FakeSimpleField simple("int32", 0);
    handlerOf(&simple).setBinValue("2a000000");
    EXPECT_EQ(handlerOf(&simple).getValue(), std::vector<std::string>{"42"});
}

TEST(FieldHandlerFailureTest, FailureOfTheFieldReachesTheCaller) {
    FakeField storeFails("opaque");
    storeFails.failStore = true;
    FakeField restoreFails("opaque");
    restoreFails.failRestore = true;
    FakeSimpleField getFails("int32", 1);
    getFails.failGet = true;
    EXPECT_THROW(handlerOf(&storeFails).getValue(), std::runtime_error);
    EXPECT_THROW(handlerOf(&restoreFails).setBinValue("00"), std::runtime_error);
    try {
        handlerOf(&getFails).getValue();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "field operation refused");
    }
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
