#include <gtest/gtest.h>

#include <string>

#include "JsonDocument.h"
#include "JsonWriter.h"

namespace corvanite {
namespace rest {
namespace {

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
        JsonDocument json;
        EXPECT_EQ(JsonWriter::write(json.number(c.number)), c.text);
    }
}

TEST(JsonDocumentTest, AppendsMembersInOrderAndKeepsDuplicates) {
    JsonDocument json;
    JsonDocument::Value document = json.object();
    json.append(document, "name", json.text("first"));
    json.append(document, "a", json.flag(true));
    json.append(document, "name", json.text(std::string("sec\"ond")));
    JsonDocument::Value list = json.array();
    json.push(list, json.text(nullptr));
    json.push(list, json.number(3));
    json.append(document, "list", std::move(list));
    EXPECT_EQ(JsonWriter::write(document),
              R"({"name":"first","a":true,"name":"sec\"ond","list":["",3]})");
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
