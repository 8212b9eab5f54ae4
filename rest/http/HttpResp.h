#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvanite {
namespace rest {

class HttpReq;

// The reply a route handler builds. Defaults: status 200, Content-Type "text/plain", no body.
class HttpResp {
  public:
    // Error code for Error(): 404 with the not-found error document.
    static constexpr int StatusNotFound = 1;

    // Content-Type "application/json", body = document.
    void Json(std::string document);
    // Body = text; the Content-Type is left as it is.
    void String(const std::string& text);
    // StatusNotFound: status 404, Content-Type "application/json",
    // body {"errmsg":"404 Not Found : <message>"} (message JSON-escaped).
    // Any other code gives status 500 with the same document form.
    void Error(int code, const std::string& message);

    void set_status(int status) { status_ = status; }
    void set_content_type(const std::string& type) { contentType_ = type; }
    // Extra headers, sent in the order given, as given.
    void add_header(const std::string& name, const std::string& value);

    int status() const { return status_; }
    const std::string& body() const { return body_; }
    const std::string& content_type() const { return contentType_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  private:
    int status_ = 200;
    std::string contentType_ = "text/plain";
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
};

using HttpHandler = std::function<void(const HttpReq*, HttpResp*)>;

}  // namespace rest
}  // namespace corvanite
