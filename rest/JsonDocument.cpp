#include "JsonDocument.h"

namespace corvanite {
namespace rest {

JsonDocument::JsonDocument() = default;

JsonDocument::Value JsonDocument::object() {
    return Value(rapidjson::kObjectType);
}

JsonDocument::Value JsonDocument::array() {
    return Value(rapidjson::kArrayType);
}

JsonDocument::Value JsonDocument::text(const char* text) {
    return Value(text != nullptr ? text : "", document.GetAllocator());
}

JsonDocument::Value JsonDocument::text(const std::string& text) {
    return Value(text.data(), static_cast<rapidjson::SizeType>(text.size()),
                 document.GetAllocator());
}

JsonDocument::Value JsonDocument::number(double number) {
    Value value;
    value.SetDouble(number);
    return value;
}

JsonDocument::Value JsonDocument::flag(bool flag) {
    return Value(flag);
}

void JsonDocument::append(Value& object, const char* key, Value value) {
    object.AddMember(text(key), value, document.GetAllocator());
}

void JsonDocument::push(Value& array, Value value) {
    array.PushBack(value, document.GetAllocator());
}

bool JsonDocument::parse(const std::string& body, rapidjson::Document& document) {
    document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    return !document.HasParseError();
}

}  // namespace rest
}  // namespace corvanite
