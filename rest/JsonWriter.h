#pragma once
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace corvanite {
namespace rest {

// Writes JSON values compactly. Numbers are doubles; an integral one is written without
// fraction or exponent (1000000000, not 1e9 or 1000000000.0), so integers of the SMP side
// read back as integers.
class JsonWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
  public:
    explicit JsonWriter(rapidjson::StringBuffer& buffer);

    // Hides the base's Double: rapidjson's Accept calls it on the handler's own type.
    bool Double(double value);

    // The text of a value.
    static std::string write(const rapidjson::Value& value);
};

}  // namespace rest
}  // namespace corvanite
