/*
 * Checks the HttpReplies helpers that turn router results into replies and replies into Beast
 * messages. The fixed server replies are plain text with the status text as body and no headers;
 * answer() runs the route for a request, turns a missing route into a bare 404 and a thrown
 * exception, or even a thrown int, into a 500 carrying the router's access headers. toMessage()
 * copies status, content type, headers and body into a message and throws on an impossible status,
 * while message() turns that case into a 500 and can drop the body for HEAD. fill() gives the same
 * 500 treatment to a fill that throws.
 */
#include <gtest/gtest.h>

#include <boost/beast/http/field.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HttpReplies.h"

namespace corvanite {
namespace rest {
namespace {

namespace http = boost::beast::http;

// A GET request with only method and path set; no query or body.
HttpReq get(const std::string& path) {
    HttpReq request;
    request.set_method("GET");
    request.set_path(path);
    return request;
}

// Runs answer() on a fresh reply and returns what it wrote, so each check sees one request's
// outcome alone.
HttpResp answered(const HttpRouter& router, HttpReq request) {
    HttpResp reply;
    HttpReplies::answer(router, request, reply);
    return reply;
}

// A router whose access headers are one header.
HttpRouter withAccess() {
    HttpRouter router;
    router.set_access_headers({{"Access-Control-Allow-Origin", "*"}});
    return router;
}

// The header that withAccess() sets, to compare whole header lists against.
const std::vector<std::pair<std::string, std::string>> _accessHeaders = {
    {"Access-Control-Allow-Origin", "*"}};

TEST(HttpRepliesTest, ServerRepliesArePlainTextWithoutExtraHeaders) {
    struct Case {
        HttpResp reply;
        int status;
        std::string body;
    };
    // internalError adds its detail after " : "; the route replies (422, 500, 504) keep their text
    // with no status text in front.
    const std::vector<Case> cases = {
        {HttpReplies::notFound(), 404, "404 Not Found"},
        {HttpReplies::badRequest(), 400, "400 Bad Request"},
        {HttpReplies::tooLarge(), 413, "413 Payload Too Large"},
        {HttpReplies::notImplemented(), 501, "501 Not Implemented"},
        {HttpReplies::internalError("disk on fire"), 500,
         "500 Internal Server Error : disk on fire"},
        // A route's replies say their text as it stands.
        {HttpReplies::unprocessable("Invalid json."), 422, "Invalid json."},
        {HttpReplies::failed("The request failed."), 500, "The request failed."},
        {HttpReplies::timedOut("not in time"), 504, "not in time"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reply.status(), c.status);
        EXPECT_EQ(c.reply.body(), c.body);
        EXPECT_EQ(c.reply.content_type(), "text/plain");
        EXPECT_TRUE(c.reply.headers().empty());
    }
}

// A handler's failure is a reply to a request on a route: it carries the access headers, which
// a request under no route does not get.
TEST(HttpRepliesTest, AnswerRunsTheRouteOrSaysNotFound) {
    // The successful reply below has only its own X-Own header, so answer() does not add the
    // access headers to a handler's reply; only the 500 it makes on a throw gets them.
    HttpRouter router = withAccess();
    router.GET("/x", [](const HttpReq*, HttpResp* response) {
        response->add_header("X-Own", "1");
        response->Json("{}");
    });
    router.GET("/boom", [](const HttpReq*, HttpResp*) { throw std::runtime_error("boom"); });
    router.GET("/int", [](const HttpReq*, HttpResp*) { throw 42; });

    const HttpResp ok = answered(router, get("/x"));
    EXPECT_EQ(ok.status(), 200);
    EXPECT_EQ(ok.body(), "{}");
    EXPECT_EQ(ok.headers().size(), 1u);

    const HttpResp notFound = answered(router, get("/y"));
    EXPECT_EQ(notFound.status(), 404);
    EXPECT_EQ(notFound.body(), "404 Not Found");
    EXPECT_TRUE(notFound.headers().empty());

    const HttpResp failed = answered(router, get("/boom"));
    EXPECT_EQ(failed.body(), "500 Internal Server Error : boom");
    EXPECT_EQ(failed.headers(), _accessHeaders);
    // A thrown int, not derived from std::exception, also ends in a 500.
    EXPECT_EQ(answered(router, get("/int")).status(), 500);
}

TEST(HttpRepliesTest, MessageCarriesTheReplyAsGiven) {
    HttpResp reply;
    reply.add_header("Access-Control-Origin", "*");
    reply.add_header("Access-Control-Allow-Methods", "GET, POST");
    reply.String("Invalid json.");
    reply.set_status(422);
    // 11 is the HTTP version in Beast's numbering (HTTP/1.1) and true asks for keep-alive. The
    // expected field order is Content-Type first, then the reply's headers as added, then a
    // Content-Length of 13, the length of "Invalid json.".
    const HttpReplies::Message message = HttpReplies::toMessage(reply, 11, true);
    EXPECT_EQ(message.result_int(), 422u);
    EXPECT_EQ(message[http::field::content_type], "text/plain");
    EXPECT_EQ(message[http::field::content_length], "13");
    EXPECT_EQ(message.body(), "Invalid json.");
    EXPECT_TRUE(message.keep_alive());
    std::vector<std::string> names;
    for (const auto& field : message) names.emplace_back(field.name_string());
    const std::vector<std::string> expected = {"Content-Type", "Access-Control-Origin",
                                               "Access-Control-Allow-Methods", "Content-Length"};
    EXPECT_EQ(names, expected);
}

TEST(HttpRepliesTest, StatusOutOfRangeBecomesAnInternalError) {
    HttpRouter router = withAccess();
    // 7 is not an HTTP status, so the reply this route gives cannot become a message as it stands.
    router.GET("/bad", [](const HttpReq*, HttpResp* response) { response->set_status(7); });
    HttpResp bad;
    bad.set_status(1000);
    EXPECT_THROW(HttpReplies::toMessage(bad, 11, true), std::runtime_error);
    // Unlike toMessage, message() with a router answers the impossible status with a 500 that
    // carries the router's access headers; the false keep-alive argument is kept.
    const HttpReplies::Message message =
        HttpReplies::message(router, answered(router, get("/bad")), 11, false, false);
    EXPECT_EQ(message.result_int(), 500u);
    EXPECT_EQ(message["Access-Control-Allow-Origin"], "*");
    EXPECT_FALSE(message.keep_alive());
}

TEST(HttpRepliesTest, FillThatThrowsBecomesAnInternalError) {
    HttpResp reply;
    reply.add_header("X-Kept", "no");
    // The throwing fill replaces the whole reply, dropping X-Kept, with a 500 that carries the
    // access headers of the router passed in.
    HttpReplies::fill(
        withAccess(), [](HttpResp&) { throw std::runtime_error("late failure"); }, reply);
    EXPECT_EQ(reply.status(), 500);
    EXPECT_EQ(reply.body(), "500 Internal Server Error : late failure");
    EXPECT_EQ(reply.headers(), _accessHeaders);
}

TEST(HttpRepliesTest, ReplyToHeadKeepsItsLengthWithoutABody) {
    HttpResp reply;
    reply.String("four");
    // The final true marks a reply to HEAD: Content-Length still says 4, the length of "four", but
    // no body is sent.
    const HttpReplies::Message message = HttpReplies::message(HttpRouter(), reply, 11, true, true);
    EXPECT_EQ(message[http::field::content_length], "4");
    EXPECT_EQ(message.body(), "");
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
