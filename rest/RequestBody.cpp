/*
 * Parses a request's text once into a rapidjson document kept beside that text, and reads typed
 * values from its top-level members. Every reading starts from member, which yields null for a
 * missing key or for a body that is no object. The typed readings turn wrong types into Invalid,
 * and numbers go through truncatedInt64, which truncates toward zero and checks the range.
 */
#include "RequestBody.h"

#include <cmath>
#include <limits>
#include <utility>

#include "JsonDocument.h"

namespace corvanite {
namespace rest {

namespace {

// Unit keys of a duration, with their factors to nanoseconds.
struct DurationUnit {
    const char* suffix;
    Smp::Int64 nanoseconds;
};
// Order matters: duration stops at the first suffix present, so with both offset_s and offset_ms
// only offset_s counts.
const DurationUnit _durationUnits[] = {
    {"_s", 1000000000}, {"_ms", 1000000}, {"_us", 1000}, {"_ns", 1}};

Smp::Int64 truncatedInt64(const rapidjson::Value& value) {
    if (!value.IsNumber()) {
        throw RequestBody::Invalid("not a number");
    }
    // Integers that fit are returned exactly; going through double would round those above 2^53.
    if (value.IsInt64()) {
        return value.GetInt64();
    }
    const double number = std::trunc(value.GetDouble());
    // The negated form rejects NaN too. -2^63 fits but 2^63 does not, hence the strict upper
    // bound. Example: -3.7 gives -3, while 1e19 throws.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        throw RequestBody::Invalid("number out of range");
    }
    return static_cast<Smp::Int64>(number);
}

}  // namespace

RequestBody::RequestBody(std::string text) : text_(std::move(text)) {
    if (!JsonDocument::parse(text_, document_)) {
        throw Invalid("no JSON body");
    }
}

const rapidjson::Value* RequestBody::member(const char* key) const {
    if (!document_.IsObject()) {
        return nullptr;
    }
    const auto found = document_.FindMember(key);
    return found == document_.MemberEnd() ? nullptr : &found->value;
}

std::string_view RequestBody::text(const char* key) const {
    const rapidjson::Value* value = member(key);
    if (value == nullptr || !value->IsString()) {
        throw Invalid(std::string("no text ") + key);
    }
    return std::string_view(value->GetString(), value->GetStringLength());
}

bool RequestBody::isTrue(const char* key) const {
    const rapidjson::Value* value = member(key);
    return value != nullptr && value->IsTrue();
}

Smp::Int64 RequestBody::integer(const char* key, Smp::Int64 absent) const {
    const rapidjson::Value* value = member(key);
    return value == nullptr ? absent : truncatedInt64(*value);
}

Smp::Int64 RequestBody::duration(const std::string& name) const {
    for (const DurationUnit& unit : _durationUnits) {
        if (const rapidjson::Value* value = member((name + unit.suffix).c_str())) {
            Smp::Int64 scaled = 0;
            // Example: offset_ms of 2.5 truncates to 2, then scales to 2000000 ns; offset_s of
            // 1e10 overflows and throws.
            if (__builtin_mul_overflow(truncatedInt64(*value), unit.nanoseconds, &scaled)) {
                throw Invalid("duration out of range");
            }
            return scaled;
        }
    }
    return 0;
}

int RequestBody::commandId() const {
    const rapidjson::Value* id = member("id");
    if (id == nullptr || !id->IsNumber()) {
        throw Invalid("no numeric id");
    }
    // Truncates before the range check, so 2147483647.9 still fits and gives 2147483647.
    const double number = std::trunc(id->GetDouble());
    if (!(number >= std::numeric_limits<Smp::Int32>::min() &&
          number <= std::numeric_limits<Smp::Int32>::max())) {
        return -1;
    }
    return static_cast<int>(number);
}

}  // namespace rest
}  // namespace corvanite
