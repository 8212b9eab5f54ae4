#pragma once
#include <rapidjson/document.h>

#include <string>

namespace corvanite {
namespace rest {

// Builds the values of one JSON document in its own memory pool. Object members are appended
// in the order given; a key already present is not replaced, the new member follows it.
class JsonDocument {
  public:
    using Value = rapidjson::Value;

    JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    Value object();
    Value array();
    // A copy of the text; a null text gives "".
    Value text(const char* text);
    Value text(const std::string& text);
    Value number(double number);
    Value flag(bool flag);

    // Appends the member `key` (copied) to the object.
    void append(Value& object, const char* key, Value value);
    // Appends the element to the array.
    void push(Value& array, Value value);

    // Parses a request body with the iterative parser, so deep nesting needs no stack;
    // false when it is no JSON text.
    static bool parse(const std::string& body, rapidjson::Document& document);

  private:
    rapidjson::Document document;
};

}  // namespace rest
}  // namespace corvanite
