#pragma once
#include <rapidjson/document.h>

#include <string>

namespace corvanite {
namespace rest {

// The JSON texts that requests bring.
class JsonDocument {
  public:
    // Parses a request body with the iterative parser, so deep nesting needs no stack;
    // false when it is no JSON text.
    static bool parse(const std::string& body, rapidjson::Document& document);
};

}  // namespace rest
}  // namespace corvanite
