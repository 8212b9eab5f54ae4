/*
 * Checks HttpResp as a handler sees it: a default 200 plain-text empty reply, String and Json
 * setting body and content type, Error building a JSON document {"errmsg": "<status text> :
 * <message>"}, headers kept in order with repeats, and deferral outside a server. errmsgOf parses
 * an error body, so escaping is checked by what a JSON parser reads back rather than by exact
 * bytes.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HttpResp.h"

namespace corvanite {
namespace rest {
namespace {

// Returns the errmsg string only when the body is an object with that single string member;
// anything else becomes a marked text holding the body, which matches no expected message and
// shows the body in the failure.
std::string errmsgOf(const std::string& body) {
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("errmsg") ||
        !document["errmsg"].IsString() || document.MemberCount() != 1) {
        return "<not an error document: " + body + ">";
    }
    return document["errmsg"].GetString();
}

TEST(HttpRespTest, DefaultsToAnEmptyPlainTextReply) {
    const HttpResp reply;
    EXPECT_EQ(reply.status(), 200);
    EXPECT_EQ(reply.content_type(), "text/plain");
    EXPECT_EQ(reply.body(), "");
    EXPECT_TRUE(reply.headers().empty());
}

TEST(HttpRespTest, BuildersSetBodyAndType) {
    HttpResp json;
    json.Json("{\"a\":1}");
    EXPECT_EQ(json.status(), 200);
    EXPECT_EQ(json.content_type(), "application/json");
    EXPECT_EQ(json.body(), "{\"a\":1}");

    HttpResp text;
    text.String("Invalid json.");
    text.set_status(422);
    EXPECT_EQ(text.status(), 422);
    EXPECT_EQ(text.content_type(), "text/plain");
    EXPECT_EQ(text.body(), "Invalid json.");
}

TEST(HttpRespTest, NotFoundErrorIsAJsonDocumentWithTheEscapedMessage) {
    const std::vector<std::string> messages = {
        "the path '/Models' does not lead to a component.",
        "quote \" backslash \\ newline \n tab \t",
        "",
    };
    for (const auto& message : messages) {
        HttpResp reply;
        reply.Error(HttpResp::StatusNotFound, message);
        EXPECT_EQ(reply.status(), 404);
        EXPECT_EQ(reply.content_type(), "application/json");
        // The empty message still gets the " : " separator, giving "404 Not Found : ".
        EXPECT_EQ(errmsgOf(reply.body()), "404 Not Found : " + message);
    }
    HttpResp plain;
    plain.Error(HttpResp::StatusNotFound, "x");
    // The exact bytes for a message with nothing to escape.
    EXPECT_EQ(plain.body(), "{\"errmsg\":\"404 Not Found : x\"}");
}

TEST(HttpRespTest, UnknownErrorCodeIsAnInternalError) {
    HttpResp reply;
    // 99 is no known status, so the reply becomes a 500 with the same errmsg form.
    reply.Error(99, "boom");
    EXPECT_EQ(reply.status(), 500);
    EXPECT_EQ(errmsgOf(reply.body()), "500 Internal Server Error : boom");
}

TEST(HttpRespTest, HeadersKeepTheirOrderAndRepeats) {
    HttpResp reply;
    reply.add_header("Access-Control-Origin", "*");
    reply.add_header("Access-Control-Allow-Origin", "*");
    reply.add_header("X-Twice", "1");
    reply.add_header("X-Twice", "2");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Access-Control-Origin", "*"},
        {"Access-Control-Allow-Origin", "*"},
        {"X-Twice", "1"},
        {"X-Twice", "2"}};
    EXPECT_EQ(reply.headers(), expected);
}

// Outside a server (a router called directly) the completion fills the response at once,
// the first call only; a response is deferred once.
TEST(HttpRespTest, DeferredOutsideAServerIsFilledByTheFirstCompletion) {
    // The header added before deferring survives the completion.
    HttpResp reply;
    reply.add_header("X-Before", "1");
    bool timedOut = false;
    const HttpCompletion complete =
        reply.defer(std::chrono::seconds(5), [&](HttpResp&) { timedOut = true; });
    EXPECT_TRUE(reply.deferred());
    // A second defer on the same response throws std::logic_error.
    EXPECT_THROW(reply.defer(std::chrono::seconds(5), nullptr), std::logic_error);
    // A copy of the completion shares its state: whichever copy runs first fills the reply, the
    // other then does nothing, and the deadline's fill never runs.
    const HttpCompletion copy = complete;
    copy([](HttpResp& r) { r.String("first"); });
    complete([](HttpResp& r) { r.String("second"); });
    EXPECT_EQ(reply.body(), "first");
    EXPECT_EQ(reply.headers().size(), 1u);
    EXPECT_FALSE(timedOut);
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
