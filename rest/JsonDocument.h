#pragma once
#include <rapidjson/document.h>

#include <string>

namespace corvanite {
namespace rest {

// The JSON texts that requests bring. The routes read a few members of an object, each a text,
// a number or true, so a request's text is refused beyond that shape: a value at the top, or an
// object or an array of at most maxMembers values that are neither objects nor arrays.
class JsonDocument {
  public:
    // More than any route reads (the schedule queue reads eleven members).
    static constexpr unsigned maxMembers = 16;

    // Parses a request body in place: the text is changed, and the document's texts lie in it,
    // so it must outlive the document. False when it is no JSON text or goes beyond the shape
    // above; the parse stops at the first value beyond it, so no body costs more than its own
    // bytes and a few per member, nor takes longer than a look at each of its bytes.
    static bool parse(std::string& body, rapidjson::Document& document);
};

}  // namespace rest
}  // namespace corvanite
