/*
 * Keeps per-method tables of exact and prefix routes and picks the handler for a request. add
 * checks a route's form and registers it at most once; dispatch answers OPTIONS itself for any
 * routed path and otherwise looks in the request method's tables, preferring an exact route to the
 * longest matching prefix. After registration the tables are only read, through const methods.
 */
#include "HttpRouter.h"

#include <stdexcept>
#include <utility>

namespace corvanite {
namespace rest {

namespace {

constexpr const char* _wildcard = "/*";
constexpr const char* _preflightMethod = "OPTIONS";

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

void HttpRouter::set_access_headers(std::vector<std::pair<std::string, std::string>> headers) {
    accessHeaders_ = std::move(headers);
}

bool HttpRouter::dispatch(HttpReq& request, HttpResp& response) const {
    // An OPTIONS request never reaches a handler; a path no route takes returns false and so gets
    // the 404.
    if (request.method() == _preflightMethod) {
        if (!isRouted(request.path())) return false;
        preflight(response);
        return true;
    }
    const auto methodRoutes = routes_.find(request.method());
    if (methodRoutes == routes_.end()) return false;
    std::string matchPath;
    const HttpHandler* handler = find(methodRoutes->second, request.path(), matchPath);
    if (!handler) return false;
    // Set before the handler runs so the handler can read it; an exact match leaves it "".
    request.set_match_path(matchPath);
    (*handler)(&request, &response);
    return true;
}

const HttpHandler* HttpRouter::find(const Routes& routes, const std::string& path,
                                    std::string& matchPath) {
    const auto exact = routes.exact.find(path);
    if (exact != routes.exact.end()) {
        matchPath.clear();
        return &exact->second;
    }
    // Prefixes that take one path are prefixes of one another, and a longer one sorts after a
    // shorter one: walking the ordered map backwards meets the longest first.
    for (auto it = routes.prefixed.rbegin(); it != routes.prefixed.rend(); ++it) {
        const std::string& prefix = it->first;
        // Example: for "/a/b/c" with prefixes "/a/" and "/a/b/", "/a/b/" is met first and the
        // match path is "c"; a path equal to a prefix, such as "/a/", matches with "".
        if (path.compare(0, prefix.size(), prefix) == 0) {
            matchPath = path.substr(prefix.size());
            return &it->second;
        }
    }
    return nullptr;
}

bool HttpRouter::isRouted(const std::string& path) const {
    std::string matchPath;
    // The tables of every method are searched, so an OPTIONS request on a GET-only path also gets
    // 204.
    for (const auto& entry : routes_) {
        if (find(entry.second, path, matchPath)) return true;
    }
    return false;
}

void HttpRouter::addAccessHeaders(HttpResp& response) const {
    for (const auto& header : accessHeaders_) response.add_header(header.first, header.second);
}

void HttpRouter::preflight(HttpResp& response) const {
    response.set_status(204);
    // No Content-Type is sent and the body stays empty, as a 204 requires.
    response.set_content_type("");
    addAccessHeaders(response);
}

}  // namespace rest
}  // namespace corvanite
