/*
 * Implements AnySimple, a tagged union of one primitive value: each numeric SetValue converts its
 * argument to the kind asked for through numberValue and convert and stores it with setNumber,
 * while the String8 setter keeps its own copy of the text and points the union at it. The copy
 * constructor and assignment re-aim that pointer at the copy's own text, and toString reads the
 * union member matching the stored kind.
 */
#include "Smp/AnySimple.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace Smp {

namespace {

[[noreturn]] void kindMismatch(PrimitiveTypeKind kind, const char* valueType) {
    // Throws std::invalid_argument naming the source type and the kind, e.g. "a Float64 value
    // cannot be held as PTK_String8".
    throw std::invalid_argument(std::string("a ") + valueType + " value cannot be held as " +
                                toString(kind));
}

// Converts v to Target; a floating value that Target cannot represent is refused rather than
// truncated into an undefined result.
template <typename Target, typename T>
Target convert(T v) {
    // Only the floating-to-integral case is checked; every other pair, integer to narrower integer
    // and floating to bool included, is a plain static_cast.
    if constexpr (std::is_floating_point_v<T> && std::is_integral_v<Target> &&
                  !std::is_same_v<Target, bool>) {
        const long double wide = v;
        // The upper test is max + 1 so that fractions just below it pass: for Int8, 127.9 is
        // accepted and becomes 127, while 128.0, any NaN and any infinity throw.
        if (!std::isfinite(v) ||
            wide < static_cast<long double>(std::numeric_limits<Target>::min()) ||
            wide >= static_cast<long double>(std::numeric_limits<Target>::max()) + 1.0L) {
            throw std::invalid_argument("the value " + std::to_string(v) +
                                        " is outside the range of the kind");
        }
    }
    return static_cast<Target>(v);
}

// The union holding v converted to the kind; throws for the kinds that hold no number.
template <typename T>
AnySimple::Value numberValue(PrimitiveTypeKind kind, T v, const char* valueType) {
    AnySimple::Value value{};
    // The switch picks the union member by kind; for PTK_Int16 and an Int32 source of 5,
    // int16Value becomes 5.
    switch (kind) {
        case PrimitiveTypeKind::PTK_Char8:
            value.char8Value = convert<Char8>(v);
            break;
        case PrimitiveTypeKind::PTK_Bool:
            value.boolValue = convert<Bool>(v);
            break;
        case PrimitiveTypeKind::PTK_Int8:
            value.int8Value = convert<Int8>(v);
            break;
        case PrimitiveTypeKind::PTK_UInt8:
            value.uint8Value = convert<UInt8>(v);
            break;
        case PrimitiveTypeKind::PTK_Int16:
            value.int16Value = convert<Int16>(v);
            break;
        case PrimitiveTypeKind::PTK_UInt16:
            value.uint16Value = convert<UInt16>(v);
            break;
        case PrimitiveTypeKind::PTK_Int32:
            value.int32Value = convert<Int32>(v);
            break;
        case PrimitiveTypeKind::PTK_UInt32:
            value.uint32Value = convert<UInt32>(v);
            break;
        case PrimitiveTypeKind::PTK_Int64:
            value.int64Value = convert<Int64>(v);
            break;
        case PrimitiveTypeKind::PTK_UInt64:
            value.uint64Value = convert<UInt64>(v);
            break;
        case PrimitiveTypeKind::PTK_Float32:
            value.float32Value = convert<Float32>(v);
            break;
        case PrimitiveTypeKind::PTK_Float64:
            value.float64Value = convert<Float64>(v);
            break;
        case PrimitiveTypeKind::PTK_Duration:
            value.durationValue = convert<Duration>(v);
            break;
        case PrimitiveTypeKind::PTK_DateTime:
            value.dateTimeValue = convert<DateTime>(v);
            break;
        default:
            // PTK_None, PTK_String8 and any other value reach here and throw, leaving the
            // AnySimple unchanged since setNumber is never called.
            kindMismatch(kind, valueType);
    }
    return value;
}

template <typename T>
std::string integerText(T v) {
    return std::to_string(v);
}

// The shortest text that reads back as the same value.
template <typename T>
std::string floatText(T v) {
    char buffer[64];
    // std::to_chars gives the shortest text that reads back as the same value, e.g. 0.1 as "0.1";
    // 64 characters hold any float or double written this way.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace

AnySimple::AnySimple() noexcept : AnySimple(PrimitiveTypeKind::PTK_None) {}

AnySimple::AnySimple(PrimitiveTypeKind kind) noexcept : value{}, type_(kind) {}

AnySimple::AnySimple(const AnySimple& other)
    : value(other.value), type_(other.type_), text_(other.text_), hasText_(other.hasText_) {
    // The copied pointer would still point into other's text, so it is re-aimed at this object's
    // own copy.
    if (hasText_) {
        value.string8Value = text_.c_str();
    }
}

AnySimple& AnySimple::operator=(const AnySimple& other) {
    if (this != &other) {
        // text_ is copied before the pointer is re-aimed, so string8Value refers to the new
        // buffer; the self-check keeps self-assignment from touching anything.
        text_ = other.text_;
        value = other.value;
        type_ = other.type_;
        hasText_ = other.hasText_;
        if (hasText_) {
            value.string8Value = text_.c_str();
        }
    }
    return *this;
}

void AnySimple::SetValue(PrimitiveTypeKind kind, Char8 v) {
    setNumber(kind, numberValue(kind, v, "Char8"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Bool v) {
    setNumber(kind, numberValue(kind, v, "Bool"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int8 v) {
    setNumber(kind, numberValue(kind, v, "Int8"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt8 v) {
    setNumber(kind, numberValue(kind, v, "UInt8"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int16 v) {
    setNumber(kind, numberValue(kind, v, "Int16"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt16 v) {
    setNumber(kind, numberValue(kind, v, "UInt16"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int32 v) {
    setNumber(kind, numberValue(kind, v, "Int32"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt32 v) {
    setNumber(kind, numberValue(kind, v, "UInt32"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int64 v) {
    setNumber(kind, numberValue(kind, v, "Int64"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt64 v) {
    setNumber(kind, numberValue(kind, v, "UInt64"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Float32 v) {
    setNumber(kind, numberValue(kind, v, "Float32"));
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Float64 v) {
    setNumber(kind, numberValue(kind, v, "Float64"));
}

void AnySimple::SetValue(PrimitiveTypeKind kind, String8 v) {
    // The kind is checked before any member changes, so a refused call leaves the value as it was.
    if (kind != PrimitiveTypeKind::PTK_String8) {
        kindMismatch(kind, "String8");
    }
    // A null text is stored as no text: string8Value stays null and toString later gives an empty
    // string.
    hasText_ = v != nullptr;
    text_ = hasText_ ? v : "";
    value.string8Value = hasText_ ? text_.c_str() : nullptr;
    type_ = kind;
}

void AnySimple::setNumber(PrimitiveTypeKind kind, const Value& number) {
    value = number;
    type_ = kind;
    // Drops any text left by an earlier String8 value, so later copies no longer re-aim the
    // pointer.
    hasText_ = false;
    text_.clear();
}

std::string toString(const AnySimple& any) {
    const AnySimple::Value& v = any.value;
    // Each kind prints its own union member; kinds outside the switch give an empty string.
    switch (any.GetType()) {
        case PrimitiveTypeKind::PTK_Char8:
            return std::string(1, v.char8Value);
        case PrimitiveTypeKind::PTK_Bool:
            return v.boolValue ? "true" : "false";
        case PrimitiveTypeKind::PTK_Int8:
            // 8- and 16-bit values are widened to int or unsigned so they print as numbers: an
            // Int8 of -5 gives "-5", not a character.
            return integerText(static_cast<int>(v.int8Value));
        case PrimitiveTypeKind::PTK_UInt8:
            return integerText(static_cast<unsigned>(v.uint8Value));
        case PrimitiveTypeKind::PTK_Int16:
            return integerText(static_cast<int>(v.int16Value));
        case PrimitiveTypeKind::PTK_UInt16:
            return integerText(static_cast<unsigned>(v.uint16Value));
        case PrimitiveTypeKind::PTK_Int32:
            return integerText(v.int32Value);
        case PrimitiveTypeKind::PTK_UInt32:
            return integerText(v.uint32Value);
        case PrimitiveTypeKind::PTK_Int64:
            return integerText(v.int64Value);
        case PrimitiveTypeKind::PTK_UInt64:
            return integerText(v.uint64Value);
        case PrimitiveTypeKind::PTK_Float32:
            return floatText(v.float32Value);
        case PrimitiveTypeKind::PTK_Float64:
            return floatText(v.float64Value);
        case PrimitiveTypeKind::PTK_Duration:
            return integerText(v.durationValue);
        case PrimitiveTypeKind::PTK_DateTime:
            return integerText(v.dateTimeValue);
        case PrimitiveTypeKind::PTK_String8:
            return v.string8Value ? v.string8Value : "";
        default:
            return "";
    }
}

std::ostream& operator<<(std::ostream& os, const AnySimple& value) {
    // Writes the same text as toString.
    return os << toString(value);
}

}  // namespace Smp
