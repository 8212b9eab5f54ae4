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

// A list of that many members ("{...}") or elements ("[...]"), each a number.
std::string listOf(char open, unsigned count) {
    std::string text(1, open);
    for (unsigned i = 0; i < count; ++i) {
        text += (i > 0 ? "," : "") + (open == '{' ? "\"m" + std::to_string(i) + "\":" : "") + "0";
    }
    return text + (open == '{' ? "}" : "]");
}

// A request's text is a value, or an object or an array of a few values that are neither
// objects nor arrays; anything else is refused however well-formed.
TEST(JsonDocumentTest, TakesTheShapeOfARequestOnly) {
    const unsigned most = JsonDocument::maxMembers;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        std::string text;
        bool parsed;
    } cases[] = {
        {R"({"id":5,"filename":"state","x":null,"y":true,"z":-1.5})", true},
        {"{}", true},
        {"[]", true},
        {"3", true},
        {R"("text")", true},
        {listOf('{', most), true},
        {listOf('[', most), true},
        {listOf('{', most + 1), false},
        {listOf('[', most + 1), false},
        {R"({"value":"00","x":{}})", false},
        {R"({"value":"00","x":[1]})", false},
        {"[[]]", false},
        {"[{}]", false},
        {deep, false},
        {"", false},
        {R"({"id":)", false},
        {R"({"id":1} {"id":2})", false},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        rapidjson::Document document;
        EXPECT_EQ(JsonDocument::parse(text, document), c.parsed) << c.text.substr(0, 80);
    }
}

// Texts are read where they lie in the body, escapes decoded, a NUL among them.
TEST(JsonDocumentTest, ReadsTextsInPlace) {
    std::string text = R"({"value":"a\"b\u0000c"})";
    rapidjson::Document document;
    ASSERT_TRUE(JsonDocument::parse(text, document));
    const rapidjson::Value& value = document["value"];
    EXPECT_EQ(std::string(value.GetString(), value.GetStringLength()), std::string("a\"b\0c", 5));
    EXPECT_GE(value.GetString(), text.data());
    EXPECT_LT(value.GetString(), text.data() + text.size());
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
