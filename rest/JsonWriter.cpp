/*
 * Drives rapidjson::Writer over an Output that writes straight into the caller's string through
 * raw cursor and limit pointers. Output grows the string ahead of writes and trims it back when
 * the writer flushes a finished value. Keys and texts pass through string(), which repairs invalid
 * UTF-8 first. Numbers choose between the writer's double form and an exact integer form.
 */
#include "JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Utf8.h"

namespace corvanite {
namespace rest {

JsonWriter::Output::Output(std::string& text)
    : text_(text), cursor_(text.data() + text.size()), limit_(cursor_) {}

void JsonWriter::Output::Flush() {
    // Drops the spare room beyond what was written.
    text_.resize(static_cast<std::size_t>(cursor_ - text_.data()));
    cursor_ = text_.data() + text_.size();
    limit_ = cursor_;
}

void JsonWriter::Output::grow(std::size_t count) {
    const auto written = static_cast<std::size_t>(cursor_ - text_.data());
    // Doubling keeps growth amortised: for example, a size of 64 with 60 written that needs 8
    // grows to max(128, 68), which is 128. The pointers are rebuilt afterwards because resize may
    // reallocate.
    text_.resize(std::max(2 * text_.size(), written + count));
    cursor_ = text_.data() + written;
    limit_ = text_.data() + text_.size();
}

JsonWriter::JsonWriter(std::string& text) : output_(text), writer_(output_) {}

void JsonWriter::startObject() {
    writer_.StartObject();
}

void JsonWriter::endObject() {
    writer_.EndObject();
}

void JsonWriter::startArray() {
    writer_.StartArray();
}

void JsonWriter::endArray() {
    writer_.EndArray();
}

void JsonWriter::key(const char* key) {
    string(key != nullptr ? key : "", true);
}

void JsonWriter::text(const char* text) {
    string(text != nullptr ? text : "", false);
}

void JsonWriter::text(std::string_view text) {
    string(text, false);
}

void JsonWriter::number(double number) {
    if (!std::isfinite(number) || number != std::trunc(number)) {
        writer_.Double(number);
        return;
    }
    char digits[400];  // the largest double has 309 digits
    // An integral finite double prints exactly with "%.0f", so 1e9 becomes "1000000000". RawValue
    // copies the digits without escaping.
    const int length = std::snprintf(digits, sizeof digits, "%.0f", number);
    writer_.RawValue(digits, static_cast<rapidjson::SizeType>(length), rapidjson::kNumberType);
}

void JsonWriter::flag(bool flag) {
    writer_.Bool(flag);
}

void JsonWriter::null() {
    writer_.Null();
}

void JsonWriter::string(std::string_view text, bool isKey) {
    if (!isValidUtf8(text)) {
        // The repaired copy goes through this same path.
        const std::string valid = validUtf8(text);
        string(valid, isKey);
        return;
    }
    const auto length = static_cast<rapidjson::SizeType>(text.size());
    if (isKey) {
        writer_.Key(text.data(), length);
    } else {
        writer_.String(text.data(), length);
    }
}

}  // namespace rest
}  // namespace corvanite
