#pragma once
#include <map>
#include <string>

#include "HttpReq.h"
#include "HttpResp.h"

namespace corvanite {
namespace rest {

// GET and POST routes, each exact ("/api/v1/sim") or ending in "/*" ("/api/v1/sim/*", which
// takes every path below "/api/v1/sim/"). The request-to-response step of the server, no I/O.
class HttpRouter {
  public:
    // Throws std::invalid_argument for a route registered twice or with a "*" elsewhere than
    // in a final "/*".
    void GET(const std::string& route, HttpHandler handler);
    void POST(const std::string& route, HttpHandler handler);

    // Finds the route (exact match first, then the longest "/*" prefix), sets the request's
    // match path, runs the handler. False when no route takes the request; the handler's
    // exceptions pass through.
    bool dispatch(HttpReq& request, HttpResp& response) const;

  private:
    struct Routes {
        std::map<std::string, HttpHandler> exact;
        std::map<std::string, HttpHandler> prefixed;  // keyed by the route without its "*"
    };

    void add(const std::string& method, const std::string& route, HttpHandler handler);

    std::map<std::string, Routes> routes_;  // by method
};

}  // namespace rest
}  // namespace corvanite
