#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "HttpRouter.h"

namespace corvanite {
namespace rest {
namespace {

// Every route answers with its own name and the match path it was given.
HttpHandler answerAs(const std::string& name) {
    // The body "name|match path" lets each case check both the route that answered and the match
    // path it saw.
    return [name](const HttpReq* request, HttpResp* response) {
        response->String(name + "|" + request->match_path());
    };
}

HttpRouter serviceLikeRouter() {
    HttpRouter router;
    router.GET("/api/v1/sim", answerAs("simulator"));
    router.GET("/api/v1/sim/state", answerAs("state"));
    router.GET("/api/v1/sim/*", answerAs("getAny"));
    router.POST("/api/v1/sim/state", answerAs("postState"));
    router.POST("/api/v1/sim/*", answerAs("postAny"));
    router.GET("/api/v1/sim/deep/*", answerAs("deep"));
    router.GET("/*", answerAs("root"));
    return router;
}

struct RouteCase {
    std::string method;
    std::string path;
    std::string answer;  // "" when no route takes the request
};

const std::vector<RouteCase> _routeCases = {
    {"GET", "/api/v1/sim", "simulator|"},
    {"GET", "/api/v1/sim/state", "state|"},  // exact before "/*"
    {"GET", "/api/v1/sim/Models/m1", "getAny|Models/m1"},
    {"GET", "/api/v1/sim/Models/m1/fields/speed", "getAny|Models/m1/fields/speed"},
    {"GET", "/api/v1/sim/state/x", "getAny|state/x"},
    {"GET", "/api/v1/sim/", "getAny|"},
    {"GET", "/api/v1/sim/deep/a/b", "deep|a/b"},  // the longest prefix
    {"GET", "/api/v1/sim/deeper", "getAny|deeper"},
    {"GET", "/api/v1/simulator", "root|api/v1/simulator"},  // a prefix ends at a "/"
    {"GET", "/other", "root|other"},
    {"POST", "/api/v1/sim/state", "postState|"},
    {"POST", "/api/v1/sim/Models/m1/fields/f", "postAny|Models/m1/fields/f"},
    {"POST", "/api/v1/sim", ""},  // no exact POST route, and "/*" wants the "/"
    {"POST", "/other", ""},
    {"PUT", "/api/v1/sim", ""},
    {"get", "/api/v1/sim", ""},  // methods are case-sensitive
    {"GET", "", ""},
};

TEST(HttpRouterTest, FindsTheRouteAndItsMatchPath) {
    const HttpRouter router = serviceLikeRouter();
    for (const auto& c : _routeCases) {
        HttpReq request;
        request.set_method(c.method);
        request.set_path(c.path);
        // "stale" is set first, so a taken case proves dispatch replaces the match path, with ""
        // for an exact route.
        request.set_match_path("stale");
        HttpResp response;
        const bool taken = router.dispatch(request, response);
        EXPECT_EQ(taken, !c.answer.empty()) << c.method << " " << c.path;
        if (taken) {
            EXPECT_EQ(response.body(), c.answer) << c.method << " " << c.path;
        } else {
            // With no route no handler ran, so the body stays empty.
            EXPECT_EQ(response.body(), "") << c.method << " " << c.path;
        }
    }
}

// A router with no routes takes nothing, not even the root path.
TEST(HttpRouterTest, EmptyRouterTakesNothing) {
    const HttpRouter router;
    HttpReq request;
    request.set_method("GET");
    request.set_path("/");
    HttpResp response;
    EXPECT_FALSE(router.dispatch(request, response));
}

TEST(HttpRouterTest, HandlerExceptionsPassThrough) {
    HttpRouter router;
    router.GET("/boom", [](const HttpReq*, HttpResp*) { throw std::runtime_error("boom"); });
    HttpReq request;
    request.set_method("GET");
    request.set_path("/boom");
    HttpResp response;
    EXPECT_THROW(router.dispatch(request, response), std::runtime_error);
}

TEST(HttpRouterTest, RejectsBadAndRepeatedRoutes) {
    HttpRouter router;
    router.GET("/a", answerAs("a"));
    router.GET("/a/*", answerAs("a*"));
    router.POST("/a", answerAs("post a"));  // another method is another route
    const std::vector<std::string> bad = {"/a", "/a/*", "/a*", "/*/b", "/a/*/*"};
    for (const auto& route : bad) {
        EXPECT_THROW(router.GET(route, answerAs("x")), std::invalid_argument) << route;
    }
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
