#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace corvanite {
namespace rest {

JsonWriter::JsonWriter(rapidjson::StringBuffer& buffer)
    : rapidjson::Writer<rapidjson::StringBuffer>(buffer) {}

bool JsonWriter::Double(double value) {
    if (!std::isfinite(value) || value != std::trunc(value)) {
        return rapidjson::Writer<rapidjson::StringBuffer>::Double(value);
    }
    char digits[400];  // the largest double has 309 digits
    const int length = std::snprintf(digits, sizeof digits, "%.0f", value);
    return RawValue(digits, static_cast<rapidjson::SizeType>(length), rapidjson::kNumberType);
}

std::string JsonWriter::write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace rest
}  // namespace corvanite
