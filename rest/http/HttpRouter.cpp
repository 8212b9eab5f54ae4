#include "HttpRouter.h"

#include <stdexcept>
#include <utility>

namespace corvanite {
namespace rest {

namespace {

constexpr const char* _wildcard = "/*";

bool isPrefixed(const std::string& route) {
    return route.size() >= 2 && route.compare(route.size() - 2, 2, _wildcard) == 0;
}

}  // namespace

void HttpRouter::GET(const std::string& route, HttpHandler handler) {
    add("GET", route, std::move(handler));
}

void HttpRouter::POST(const std::string& route, HttpHandler handler) {
    add("POST", route, std::move(handler));
}

void HttpRouter::add(const std::string& method, const std::string& route, HttpHandler handler) {
    const bool prefixed = isPrefixed(route);
    // A prefixed route is kept as its prefix with the "/" ("/api/v1/sim/").
    const std::string key = prefixed ? route.substr(0, route.size() - 1) : route;
    if (key.find('*') != std::string::npos) {
        throw std::invalid_argument("route '" + route + "': '*' may only end a route as '/*'");
    }
    Routes& routes = routes_[method];
    auto& table = prefixed ? routes.prefixed : routes.exact;
    if (!table.emplace(key, std::move(handler)).second) {
        throw std::invalid_argument("route '" + method + " " + route + "' is registered twice");
    }
}

bool HttpRouter::dispatch(HttpReq& request, HttpResp& response) const {
    const auto methodRoutes = routes_.find(request.method());
    if (methodRoutes == routes_.end()) return false;
    const Routes& routes = methodRoutes->second;
    const std::string& path = request.path();

    const auto exact = routes.exact.find(path);
    if (exact != routes.exact.end()) {
        request.set_match_path("");
        exact->second(&request, &response);
        return true;
    }
    // Prefixes that take one path are prefixes of one another, and a longer one sorts after a
    // shorter one: walking the ordered map backwards meets the longest first.
    for (auto it = routes.prefixed.rbegin(); it != routes.prefixed.rend(); ++it) {
        const std::string& prefix = it->first;
        if (path.compare(0, prefix.size(), prefix) == 0) {
            request.set_match_path(path.substr(prefix.size()));
            it->second(&request, &response);
            return true;
        }
    }
    return false;
}

}  // namespace rest
}  // namespace corvanite
