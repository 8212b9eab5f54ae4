/*
 * Checks how HttpReq parses and decodes its query string, and that its setters keep method, path,
 * body and match path as given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpReq.h"

namespace corvanite {
namespace rest {
namespace {

struct QueryCase {
    std::string raw;
    std::string key;
    bool present;
    std::string value;
};

// Each case gives the raw query, the key asked for, whether has_query finds it and what query()
// returns; a missing key and a key without a value both give "", so presence is checked apart.
const std::vector<QueryCase> _queryCases = {
    {"recursive=true", "recursive", true, "true"},
    {"a=1&b=x%20y", "b", true, "x y"},
    {"a=1&b=x%20y", "c", false, ""},
    {"recursive", "recursive", true, ""},  // without a value
    {"recursive=", "recursive", true, ""},
    {"a=1&a=2", "a", true, "1"},                    // the first one counts
    {"x+y=a+b", "x y", true, "a b"},                // keys are decoded too
    {"p=%2Fmodels%2fm1", "p", true, "/models/m1"},  // either case of hexadecimal digits
    {"p=100%&q=%zz%4", "p", true, "100%"},          // a broken escape stays as it is
    {"p=100%&q=%zz%4", "q", true, "%zz%4"},
    {"&&a=1&", "a", true, "1"},
    {"=v", "", true, "v"},
    {"", "a", false, ""},
    {"a=b=c", "a", true, "b=c"},
    {"A=1", "a", false, ""},  // case matters
};

TEST(HttpReqTest, QueryParametersAreFoundAndDecoded) {
    for (const auto& c : _queryCases) {
        HttpReq request;
        request.set_query(c.raw);
        EXPECT_EQ(request.has_query(c.key), c.present) << c.raw << " / " << c.key;
        EXPECT_EQ(request.query(c.key), c.value) << c.raw << " / " << c.key;
    }
}

// set_query parses anew: nothing of the first query remains.
TEST(HttpReqTest, SettingTheQueryAgainReplacesIt) {
    HttpReq request;
    request.set_query("a=1");
    request.set_query("b=2");
    EXPECT_FALSE(request.has_query("a"));
    EXPECT_EQ(request.query("b"), "2");
}

// Before any setter the method and match path are empty.
TEST(HttpReqTest, KeepsWhatItIsGiven) {
    HttpReq request;
    EXPECT_EQ(request.method(), "");
    EXPECT_EQ(request.match_path(), "");
    request.set_method("POST");
    request.set_path("/api/v1/sim/Models%20x");
    // 19 bytes: 14 of JSON, a NUL and "tail"; the body keeps the bytes after the NUL.
    request.set_body(std::string("{\"value\":\"00\"}\0tail", 19));
    // The match path is set on its own; it is not worked out from the path.
    request.set_match_path("Models%20x");
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.path(), "/api/v1/sim/Models%20x");  // the path is not decoded
    EXPECT_EQ(request.body().size(), 19u);
    EXPECT_EQ(request.match_path(), "Models%20x");
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
