#pragma once
#include <string>
#include <utility>
#include <vector>

namespace corvanite {
namespace rest {

// One HTTP request as a route handler sees it: method, path, query, body, and what the
// route's "*" matched. Filled by the server (or a test) through the setters.
class HttpReq {
  public:
    const std::string& method() const { return method_; }
    // The request target's path, without the query.
    const std::string& path() const { return path_; }
    const std::string& body() const { return body_; }
    // What the route's "*" matched: the rest of the path after the route prefix and its "/",
    // no leading "/"; "" for exact routes.
    const std::string& match_path() const { return matchPath_; }

    bool has_query(const std::string& key) const;
    // The percent-decoded value of the first parameter named `key`; "" when absent.
    std::string query(const std::string& key) const;

    void set_method(const std::string& method) { method_ = method; }
    void set_path(const std::string& path) { path_ = path; }
    // Raw query text ("a=1&b=x%20y"); keys and values are percent-decoded, "+" is a blank.
    void set_query(const std::string& query);
    void set_body(std::string body) { body_ = std::move(body); }
    void set_match_path(const std::string& matchPath) { matchPath_ = matchPath; }

  private:
    const std::pair<std::string, std::string>* findQuery(const std::string& key) const;

    std::string method_;
    std::string path_;
    std::string body_;
    std::string matchPath_;
    std::vector<std::pair<std::string, std::string>> query_;
};

}  // namespace rest
}  // namespace corvanite
