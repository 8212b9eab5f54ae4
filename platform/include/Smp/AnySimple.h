#pragma once
#include <ostream>
#include <string>

#include "Smp/PrimitiveTypes.h"

namespace Smp {

// A simple value tagged with its primitive kind. A String8 value keeps its own copy of the text.
class AnySimple {
  public:
    AnySimple() noexcept;
    explicit AnySimple(PrimitiveTypeKind kind) noexcept;
    template <typename T>
    AnySimple(PrimitiveTypeKind kind, T v) : AnySimple(kind) {
        SetValue(kind, v);
    }
    AnySimple(const AnySimple& other);
    AnySimple& operator=(const AnySimple& other);
    ~AnySimple() = default;

    PrimitiveTypeKind GetType() const noexcept { return type_; }

    // Sets kind and value; the overload names the value's C++ type.
    void SetValue(PrimitiveTypeKind kind, Char8 v);
    void SetValue(PrimitiveTypeKind kind, Bool v);
    void SetValue(PrimitiveTypeKind kind, Int8 v);
    void SetValue(PrimitiveTypeKind kind, UInt8 v);
    void SetValue(PrimitiveTypeKind kind, Int16 v);
    void SetValue(PrimitiveTypeKind kind, UInt16 v);
    void SetValue(PrimitiveTypeKind kind, Int32 v);
    void SetValue(PrimitiveTypeKind kind, UInt32 v);
    void SetValue(PrimitiveTypeKind kind, Int64 v);
    void SetValue(PrimitiveTypeKind kind, UInt64 v);
    void SetValue(PrimitiveTypeKind kind, Float32 v);
    void SetValue(PrimitiveTypeKind kind, Float64 v);
    void SetValue(PrimitiveTypeKind kind, String8 v);  // null gives a null text
    // A number is converted to the kind given (a floating value outside an integer kind's
    // range is refused); std::invalid_argument for a text with another kind than PTK_String8,
    // or a number with PTK_None or PTK_String8.

    // The value as stored for the kind; reading another member than the kind's gives whatever
    // the union holds.
    union Value {
        Char8 char8Value;
        Bool boolValue;
        Int8 int8Value;
        UInt8 uint8Value;
        Int16 int16Value;
        UInt16 uint16Value;
        Int32 int32Value;
        UInt32 uint32Value;
        Int64 int64Value;
        UInt64 uint64Value;
        Float32 float32Value;
        Float64 float64Value;
        Duration durationValue;
        DateTime dateTimeValue;
        String8 string8Value;
    } value;

  private:
    void setNumber(PrimitiveTypeKind kind, const Value& number);

    PrimitiveTypeKind type_;
    std::string text_;  // storage of a String8 value
    bool hasText_ = false;
};

// Natural text of the value: 42, true, 1.5, the character, the text itself ("" for a null text).
std::ostream& operator<<(std::ostream& os, const AnySimple& value);
std::string toString(const AnySimple& value);

}  // namespace Smp
