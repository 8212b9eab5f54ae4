/*
 * Checks how Smp::AnySimple turns values into text, converts numbers to a requested kind, refuses
 * conversions it cannot make, and copies string values. It also covers the names printed for the
 * kind enums. Each table pairs a value with its expected text, and each loop requires toString and
 * the stream operator to agree. Float text is parsed back with strtod to prove no precision is
 * lost.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "Smp/AnySimple.h"

namespace {

using Smp::AnySimple;
using Kind = Smp::PrimitiveTypeKind;

// Covers the extremes of each integer width. A default AnySimple and a null String8 both print as
// empty, and a kind given without a value prints as zero.
TEST(AnySimple, TextForms) {
    const struct {
        AnySimple value;
        const char* text;
    } cases[] = {
        {AnySimple(), ""},
        {AnySimple(Kind::PTK_Char8, 'x'), "x"},
        {AnySimple(Kind::PTK_Bool, true), "true"},
        {AnySimple(Kind::PTK_Bool, false), "false"},
        {AnySimple(Kind::PTK_Int8, Smp::Int8{-128}), "-128"},
        {AnySimple(Kind::PTK_UInt8, Smp::UInt8{255}), "255"},
        {AnySimple(Kind::PTK_Int16, Smp::Int16{-32768}), "-32768"},
        {AnySimple(Kind::PTK_UInt16, Smp::UInt16{65535}), "65535"},
        {AnySimple(Kind::PTK_Int32, Smp::Int32{42}), "42"},
        {AnySimple(Kind::PTK_UInt32, Smp::UInt32{4294967295u}), "4294967295"},
        {AnySimple(Kind::PTK_Int64, std::numeric_limits<Smp::Int64>::min()),
         "-9223372036854775808"},
        {AnySimple(Kind::PTK_UInt64, std::numeric_limits<Smp::UInt64>::max()),
         "18446744073709551615"},
        {AnySimple(Kind::PTK_Float32, 1.5f), "1.5"},
        {AnySimple(Kind::PTK_Float32, 0.1f), "0.1"},
        {AnySimple(Kind::PTK_Float64, 0.1), "0.1"},
        {AnySimple(Kind::PTK_Float64, 1e300), "1e+300"},
        {AnySimple(Kind::PTK_Float64, -2.0), "-2"},
        {AnySimple(Kind::PTK_Duration, Smp::Duration{1000000000}), "1000000000"},
        {AnySimple(Kind::PTK_DateTime, Smp::DateTime{-5}), "-5"},
        {AnySimple(Kind::PTK_String8, "hello"), "hello"},
        {AnySimple(Kind::PTK_String8, static_cast<Smp::String8>(nullptr)), ""},
        {AnySimple(Kind::PTK_Int32), "0"},
    };
    for (const auto& c : cases) {
        // The kind is streamed as context, so a failure shows which case broke.
        EXPECT_EQ(Smp::toString(c.value), c.text) << Smp::toString(c.value.GetType());
        std::ostringstream os;
        os << c.value;
        EXPECT_EQ(os.str(), c.text);
    }
}

// Each double is printed and parsed back; equality means the text keeps enough digits. For
// example, 1/3 must not come out as 0.333333.
TEST(AnySimple, FloatTextReadsBackTheSameValue) {
    const double values[] = {1.0 / 3.0, 123456.789e-20, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min()};
    for (double v : values) {
        EXPECT_EQ(std::strtod(Smp::toString(AnySimple(Kind::PTK_Float64, v)).c_str(), nullptr), v);
    }
}

// The constructor converts a number of another type to the kind given: 2.75 becomes Int32 2, 9
// becomes true, and an Int64 passed with PTK_Duration keeps the Duration kind.
TEST(AnySimple, NumbersAreConvertedToTheKind) {
    EXPECT_EQ(AnySimple(Kind::PTK_Int64, 5).value.int64Value, 5);
    EXPECT_EQ(AnySimple(Kind::PTK_Float64, 3).value.float64Value, 3.0);
    EXPECT_EQ(AnySimple(Kind::PTK_UInt8, 7).value.uint8Value, 7);
    EXPECT_EQ(AnySimple(Kind::PTK_Int32, 2.75).value.int32Value, 2);
    EXPECT_TRUE(AnySimple(Kind::PTK_Bool, 9).value.boolValue);
    EXPECT_EQ(AnySimple(Kind::PTK_Duration, Smp::Int64{7}).GetType(), Kind::PTK_Duration);
}

// Each refused case throws invalid_argument: a kind that does not match the value's type,
// PTK_None, a double outside the target range (1e10 for Int8, -1.0 for UInt64), or NaN.
TEST(AnySimple, MismatchedKindsAreRefused) {
    AnySimple any(Kind::PTK_Int32, 1);
    EXPECT_THROW(any.SetValue(Kind::PTK_String8, Smp::Int32{1}), std::invalid_argument);
    EXPECT_THROW(any.SetValue(Kind::PTK_None, 1.0), std::invalid_argument);
    EXPECT_THROW(any.SetValue(Kind::PTK_Int32, "text"), std::invalid_argument);
    EXPECT_THROW(any.SetValue(Kind::PTK_Int8, 1e10), std::invalid_argument);
    EXPECT_THROW(any.SetValue(Kind::PTK_UInt64, -1.0), std::invalid_argument);
    EXPECT_THROW(any.SetValue(Kind::PTK_Int64, std::numeric_limits<double>::quiet_NaN()),
                 std::invalid_argument);
    // A refused value leaves the previous one.
    EXPECT_EQ(any.GetType(), Kind::PTK_Int32);
    EXPECT_EQ(any.value.int32Value, 1);
}

// The copy and the assignment each keep their own buffer, so later changes to the source
// std::string or to the original do not reach them. Self-assignment keeps the text, and setting an
// Int32 replaces the string.
TEST(AnySimple, CopyKeepsItsOwnText) {
    std::string source = "first";
    AnySimple original(Kind::PTK_String8, source.c_str());
    source = "changed";
    AnySimple copy(original);
    AnySimple assigned;
    assigned = original;
    original.SetValue(Kind::PTK_String8, "other");
    EXPECT_STREQ(copy.value.string8Value, "first");
    EXPECT_STREQ(assigned.value.string8Value, "first");
    EXPECT_NE(copy.value.string8Value, assigned.value.string8Value);
    assigned = assigned;
    EXPECT_STREQ(assigned.value.string8Value, "first");
    assigned.SetValue(Kind::PTK_Int32, Smp::Int32{3});
    EXPECT_EQ(Smp::toString(assigned), "3");
}

struct KindCase {
    std::string text;
    std::string streamed;
    const char* expected;
};

// Takes an enum's text both from toString and from streaming, so both can be compared with the
// expected name.
template <typename K>
KindCase kindCase(K kind, const char* expected) {
    std::ostringstream os;
    os << kind;
    return {Smp::toString(kind), os.str(), expected};
}

// A value with no enumerator prints as its number, for example 16 as a PrimitiveTypeKind or -1 as
// a ComponentStateKind.
TEST(KindTexts, EnumeratorNamesOrNumbers) {
    const KindCase cases[] = {
        kindCase(Kind::PTK_None, "PTK_None"),
        kindCase(Kind::PTK_Int32, "PTK_Int32"),
        kindCase(Kind::PTK_String8, "PTK_String8"),
        kindCase(static_cast<Kind>(16), "16"),
        kindCase(Smp::ComponentStateKind::CSK_Created, "CSK_Created"),
        kindCase(Smp::ComponentStateKind::CSK_Connected, "CSK_Connected"),
        kindCase(Smp::ComponentStateKind::CSK_Disconnected, "CSK_Disconnected"),
        kindCase(static_cast<Smp::ComponentStateKind>(-1), "-1"),
        kindCase(Smp::SimulatorStateKind::SSK_Building, "SSK_Building"),
        kindCase(Smp::SimulatorStateKind::SSK_Executing, "SSK_Executing"),
        kindCase(Smp::SimulatorStateKind::SSK_Aborting, "SSK_Aborting"),
        kindCase(static_cast<Smp::SimulatorStateKind>(10), "10"),
        kindCase(Smp::ViewKind::VK_None, "VK_None"),
        kindCase(Smp::ViewKind::VK_All, "VK_All"),
        kindCase(static_cast<Smp::ViewKind>(4), "4"),
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        EXPECT_EQ(c.streamed, c.expected);
    }
}

}  // namespace
