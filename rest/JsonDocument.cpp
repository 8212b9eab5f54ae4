#include "JsonDocument.h"

namespace corvanite {
namespace rest {

bool JsonDocument::parse(const std::string& body, rapidjson::Document& document) {
    document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    return !document.HasParseError();
}

}  // namespace rest
}  // namespace corvanite
