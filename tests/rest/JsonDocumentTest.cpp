#include <gtest/gtest.h>

#include <string>

#include "JsonDocument.h"
#include "JsonWriter.h"

namespace corvanite {
namespace rest {
namespace {

// The text of one value written by `write`.
template <typename Write>
std::string written(Write write) {
    std::string text;
    JsonWriter out(text);
    write(out);
    return text;
}

TEST(JsonWriterTest, WritesIntegralNumbersWithoutFractionOrExponent) {
    const struct {
        double number;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1000000000, "1000000000"},
        {-7, "-7"},
        {9007199254740993.0, "9007199254740992"},  // 2^53 + 1 reaches the client as 2^53
        {1e20, "100000000000000000000"},
        {1.5, "1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&](JsonWriter& out) { out.number(c.number); }), c.text);
    }
}

TEST(JsonWriterTest, WritesMembersInOrderAndKeepsDuplicates) {
    const std::string text = written([](JsonWriter& out) {
        out.startObject();
        out.key("name");
        out.text("first");
        out.key("a");
        out.flag(true);
        out.key("name");
        out.text(std::string("sec\"ond"));
        out.key("list");
        out.startArray();
        out.text(nullptr);
        out.number(3);
        out.null();
        out.endArray();
        out.endObject();
    });
    EXPECT_EQ(text, R"({"name":"first","a":true,"name":"sec\"ond","list":["",3,null]})");
}

// A bad byte is found wherever it lies among plain ones.
TEST(JsonWriterTest, ReplacesABadByteAtAnyPlace) {
    for (std::size_t place = 0; place < 16; ++place) {
        std::string text(16, 'a');
        text[place] = '\xff';
        std::string expected = text;
        expected.replace(place, 1, "\xef\xbf\xbd");
        EXPECT_EQ(written([&](JsonWriter& out) { out.text(text); }), '"' + expected + '"')
            << "at " << place;
    }
}

// A text already begun is kept; the writer's room ahead, however much a long text with escapes
// needed, is gone once the value is whole.
TEST(JsonWriterTest, WritesOntoTheEndOfTheText) {
    std::string text = "reply: ";
    const std::string quotes(5000, '"');
    JsonWriter out(text);
    out.startObject();
    out.key("quotes");
    out.text(quotes);
    out.endObject();
    std::string escaped;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        escaped += "\\\"";
    }
    EXPECT_EQ(text, "reply: {\"quotes\":\"" + escaped + "\"}");
}

// Each byte that belongs to no well-formed sequence is written as U+FFFD, in texts and keys;
// well-formed sequences, escapes and NUL bytes are kept.
TEST(JsonWriterTest, WritesValidUtf8Only) {
    const std::string bad = "\xef\xbf\xbd";
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf", "\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"\x80", bad},                       // a lone continuation byte
        {"abcdefgh\x80", "abcdefgh" + bad},  // after eight plain bytes
        {"abcdefg\xc3\xa9hijklmno\xe2\x82", "abcdefg\xc3\xa9hijklmno" + bad + bad},
        {"a\xbf"
         "b",
         "a" + bad + "b"},  // between two characters
        {"\xc3", bad},      // a lead byte at the end
        {"\xc3"
         "a",
         bad + "a"},                                  // a lead byte without continuation
        {"\xe2\x82", bad + bad},                      // a sequence cut short: per byte
        {"\xc0\xaf", bad + bad},                      // overlong "/"
        {"\xc1\xbf", bad + bad},                      // overlong
        {"\xe0\x80\xaf", bad + bad + bad},            // overlong, three bytes
        {"\xf0\x8f\xbf\xbf", bad + bad + bad + bad},  // overlong, four bytes
        {"\xed\xa0\x80", bad + bad + bad},            // a surrogate
        {"\xf4\x90\x80\x80", bad + bad + bad + bad},  // above U+10FFFF
        {"\xf5\xfe\xff", bad + bad + bad},            // bytes never in UTF-8
        {"\"\xff\"\n", "\\\"" + bad + "\\\"\\n"},     // with escapes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&](JsonWriter& out) { out.text(c.text); }), "\"" + c.written + "\"")
            << c.text;
        const std::string key = written([&](JsonWriter& out) {
            out.startObject();
            out.key(c.text.c_str());
            out.null();
            out.endObject();
        });
        if (c.text.find('\0') == std::string::npos) {
            EXPECT_EQ(key, "{\"" + c.written + "\":null}") << c.text;
        }
    }
}

TEST(JsonDocumentTest, ParsesDeepNestingWithoutRecursion) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    rapidjson::Document document;
    EXPECT_TRUE(JsonDocument::parse(deep, document));
    EXPECT_FALSE(JsonDocument::parse("", document));
    EXPECT_FALSE(JsonDocument::parse("{\"id\":", document));
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
