#include "HttpResp.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include "Utf8.h"

namespace corvanite {
namespace rest {

namespace {

// The status and the reason text of each error code of Error().
struct ErrorKind {
    int code;
    int status;
    const char* reason;
};

constexpr ErrorKind _errorKinds[] = {
    {HttpResp::StatusNotFound, 404, "404 Not Found"},
};
constexpr ErrorKind _unknownError = {0, 500, "500 Internal Server Error"};

const ErrorKind& errorKind(int code) {
    for (const auto& kind : _errorKinds) {
        if (kind.code == code) return kind;
    }
    return _unknownError;
}

// A response deferred outside a server: the first completion fills it at once.
class DirectDeferral : public HttpDeferral {
  public:
    explicit DirectDeferral(HttpResp& response) : response_(response) {}

    void complete(HttpFill fill) override {
        if (!completed_.exchange(true)) fill(response_);
    }

  private:
    HttpResp& response_;
    std::atomic<bool> completed_{false};
};

}  // namespace

HttpCompletion::HttpCompletion(std::shared_ptr<HttpDeferral> deferral)
    : deferral_(std::move(deferral)) {}

void HttpCompletion::operator()(HttpFill fill) const {
    deferral_->complete(std::move(fill));
}

HttpCompletion HttpResp::defer(std::chrono::steady_clock::duration timeout, HttpFill onTimeout,
                               HttpStarted started) {
    if (deferred_) throw std::logic_error("a reply can be deferred only once");
    deferred_ = true;
    if (!responder_) return HttpCompletion(std::make_shared<DirectDeferral>(*this));
    return responder_->defer(*this, timeout, std::move(onTimeout), std::move(started));
}

void HttpResp::Json(std::string document) {
    contentType_ = "application/json";
    body_ = std::move(document);
}

void HttpResp::String(const std::string& text) {
    body_ = text;
}

void HttpResp::Error(int code, const std::string& message) {
    const ErrorKind& kind = errorKind(code);
    // The message may echo request bytes: the document stays valid UTF-8.
    const std::string text = std::string(kind.reason) + " : " + validUtf8(message);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("errmsg");
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.EndObject();
    status_ = kind.status;
    Json(buffer.GetString());
}

void HttpResp::add_header(const std::string& name, const std::string& value) {
    headers_.emplace_back(name, value);
}

}  // namespace rest
}  // namespace corvanite
