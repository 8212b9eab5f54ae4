#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HttpReq.h"
#include "HttpResp.h"

namespace corvanite {
namespace rest {

// GET and POST routes, each exact ("/api/v1/sim") or ending in "/*" ("/api/v1/sim/*", which
// takes every path below "/api/v1/sim/"). The request-to-response step of the server, no I/O.
// An OPTIONS request on the path of a route (of any method) is a browser's preflight: it gets
// 204 with the access headers and no body.
class HttpRouter {
  public:
    // Throws std::invalid_argument for a route registered twice or with a "*" elsewhere than
    // in a final "/*".
    void GET(const std::string& route, HttpHandler handler);
    void POST(const std::string& route, HttpHandler handler);
    // The access headers, sent in the order given on the reply to a preflight and on the
    // server's own replies to a request on a route (refusals, failures), so that a page of
    // another origin can read them.
    void set_access_headers(std::vector<std::pair<std::string, std::string>> headers);

    // Finds the route (exact match first, then the longest "/*" prefix), sets the request's
    // match path, runs the handler. False when no route takes the request; the handler's
    // exceptions pass through.
    bool dispatch(HttpReq& request, HttpResp& response) const;
    // Whether a route of any method takes the path.
    bool isRouted(const std::string& path) const;
    void addAccessHeaders(HttpResp& response) const;

  private:
    struct Routes {
        std::map<std::string, HttpHandler> exact;
        std::map<std::string, HttpHandler> prefixed;  // keyed by the route without its "*"
    };

    void add(const std::string& method, const std::string& route, HttpHandler handler);
    // The handler of the route that takes the path among `routes`, with the match path; null
    // when none does.
    static const HttpHandler* find(const Routes& routes, const std::string& path,
                                   std::string& matchPath);
    void preflight(HttpResp& response) const;

    std::map<std::string, Routes> routes_;  // by method
    std::vector<std::pair<std::string, std::string>> accessHeaders_;
};

}  // namespace rest
}  // namespace corvanite
