#pragma once
#include <rapidjson/document.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "Smp/PrimitiveTypes.h"

namespace corvanite {
namespace rest {

// A request's JSON body and the readings of it that the routes share. Every reading that
// finds no usable value throws RequestBody::Invalid. The body keeps its text, parsed in place:
// its texts are read where they lie.
class RequestBody {
  public:
    class Invalid : public std::invalid_argument {
      public:
        using std::invalid_argument::invalid_argument;
    };

    // Throws Invalid when the text is no JSON text of a request's shape (JsonDocument::parse).
    explicit RequestBody(std::string text);
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // The member of that key, or null (also when the body is no object).
    const rapidjson::Value* member(const char* key) const;
    // The text of a member, valid while the body lives; throws when it is missing or no text.
    std::string_view text(const char* key) const;
    // Whether the member is present and the JSON value true.
    bool isTrue(const char* key) const;
    // The member's number truncated toward zero to a signed 64-bit integer; `absent` when
    // there is no such member. Throws when it is no number or does not fit.
    Smp::Int64 integer(const char* key, Smp::Int64 absent) const;
    // A duration in nanoseconds: the first of name + "_s", "_ms", "_us", "_ns" present decides,
    // truncated toward zero, then scaled; 0 when none is present. Throws when the scaled value
    // does not fit.
    Smp::Int64 duration(const std::string& name) const;
    // The id of a state command: "id" truncated toward zero; -1 (no command) for a number
    // outside the 32-bit range. Throws when there is no numeric id.
    int commandId() const;

  private:
    std::string text_;  // the document's texts lie in it
    rapidjson::Document document_;
};

}  // namespace rest
}  // namespace corvanite
