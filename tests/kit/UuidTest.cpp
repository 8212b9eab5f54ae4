/*
 * Tests how Smp::Uuid parses, prints and orders values, and checks the UUIDs made by
 * tarnkit::Utils::GenerateUuid and tarnkit::PrimitiveTypes::UuidOf. Parsing accepts only the
 * dashed 36-character hexadecimal form, in either letter case. Printing gives lowercase. The
 * sixteen bytes are stored in text order, and comparison walks them from byte 0. Generated UUIDs
 * must be stable for a given text, differ between texts, and carry the version and variant bits.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>

#include "Smp/Uuid.h"
#include "tarnkit/PrimitiveTypes.h"
#include "tarnkit/StringType.h"
#include "tarnkit/Utils.h"

namespace {

// Each text is parsed, printed and reparsed. The uppercase case comes back as ffffffff-abcd-…, and
// it still compares equal after reparsing, so letter case never reaches the stored bytes.
TEST(Uuid, TextRoundTripIsLowercase) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"0123abcd-4567-89ef-0a1b-2c3d4e5f6a7b", "0123abcd-4567-89ef-0a1b-2c3d4e5f6a7b"},
        {"FFFFFFFF-ABCD-EF01-2345-6789ABCDEF00", "ffffffff-abcd-ef01-2345-6789abcdef00"},
    };
    for (const auto& c : cases) {
        const Smp::Uuid uuid(c.text);
        EXPECT_EQ(uuid.toString(), c.expected) << c.text;
        // Reparsing the printed text must give an equal Uuid, so toString drops no information.
        EXPECT_EQ(Smp::Uuid(uuid.toString().c_str()), uuid) << c.text;
        std::ostringstream os;
        os << uuid;
        // operator<< must write exactly what toString gives.
        EXPECT_EQ(os.str(), c.expected);
    }
}

// Each pair of hex digits gives one byte, with dashes skipped. Here data()[i] is i for i from 0 to
// 15, so no group is byte-swapped.
TEST(Uuid, TextGivesBytesInOrder) {
    const Smp::Uuid uuid("00010203-0405-0607-0809-0a0b0c0d0e0f");
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(uuid.data()[i], i);
    }
}

// Each text breaks one rule of the 8-4-4-4-12 layout: 35 digits, 37 digits, an underscore for a
// dash, a dash one place early, the letter g, or 36 characters ending in a space.
TEST(Uuid, BadTextsAreRejected) {
    const char* bad[] = {
        "",
        "00000000-0000-0000-0000-00000000000",    // short
        "00000000-0000-0000-0000-0000000000000",  // long
        "00000000_0000-0000-0000-000000000000",   // wrong separator
        "0000000-00000-0000-0000-000000000000",   // dash misplaced
        "g0000000-0000-0000-0000-000000000000",   // not hexadecimal
        "00000000-0000-0000-0000-00000000000 ",
    };
    for (const char* text : bad) {
        EXPECT_THROW(Smp::Uuid{text}, std::invalid_argument) << "'" << text << "'";
    }
    // A null String8 must throw std::invalid_argument like any other bad text.
    EXPECT_THROW(Smp::Uuid{static_cast<Smp::String8>(nullptr)}, std::invalid_argument);
}

// Comparison is by byte from byte 0. low ends 00 ff and high ends 01 00, so byte 14 decides (0x00
// < 0x01) even though low's last byte is larger. first has 0x01 in byte 0, so it is greater than
// both.
TEST(Uuid, OrderingFollowsTheBytes) {
    const Smp::Uuid low("00000000-0000-0000-0000-0000000000ff");
    const Smp::Uuid high("00000000-0000-0000-0000-000000000100");
    const Smp::Uuid first("01000000-0000-0000-0000-000000000000");
    EXPECT_LT(low, high);
    EXPECT_LT(high, first);
    EXPECT_FALSE(high < low);
    // The order is strict: no value is less than itself.
    EXPECT_FALSE(low < low);
    EXPECT_NE(low, high);
    EXPECT_EQ(Smp::Uuid(), Smp::Uuid("00000000-0000-0000-0000-000000000000"));
}

// The texts differ only by case, a trailing space, length or emptiness. The set insertion fails on
// any collision, and the second call must reproduce the first result exactly.
TEST(GenerateUuid, SameTextSameUuidOtherTextOtherUuid) {
    const char* texts[] = {"", "LuaModel", "RestService", "luamodel", "LuaModel ", "a"};
    std::set<Smp::Uuid> seen;
    for (const char* text : texts) {
        const Smp::Uuid uuid = tarnkit::Utils::GenerateUuid(text);
        EXPECT_EQ(uuid, tarnkit::Utils::GenerateUuid(text)) << text;
        EXPECT_TRUE(seen.insert(uuid).second) << text;
        EXPECT_EQ(uuid.data()[6] >> 4, 5) << text;       // name-based version
        // The top two bits of byte 8 must read binary 10, which is what the 0x80 comparison
        // checks.
        EXPECT_EQ(uuid.data()[8] & 0xc0, 0x80) << text;  // standard variant
    }
}

TEST(GenerateUuid, HashesTheWholeText) {
    // Texts longer than one hash block, differing only in their last character.
    const std::string base(130, 'x');
    // Both texts share their first 130 bytes and differ only at index 130, so equal results would
    // show that trailing bytes are ignored.
    EXPECT_NE(tarnkit::Utils::GenerateUuid(base + "a"), tarnkit::Utils::GenerateUuid(base + "b"));
}

// Kinds 1 to 15 must each get a UUID that differs from the default and from every other kind.
// String8 shares StringType's UUID. PTK_None and an out-of-range value such as 99 fall back to the
// default Uuid.
TEST(PrimitiveTypeUuids, DistinctPerKindAndTextIsStringType) {
    std::set<Smp::Uuid> seen;
    for (int kind = 1; kind <= 15; ++kind) {
        const Smp::Uuid uuid =
            tarnkit::PrimitiveTypes::UuidOf(static_cast<Smp::PrimitiveTypeKind>(kind));
        EXPECT_NE(uuid, Smp::Uuid()) << kind;
        EXPECT_TRUE(seen.insert(uuid).second) << kind;
    }
    EXPECT_EQ(tarnkit::PrimitiveTypes::UuidOf(Smp::PrimitiveTypeKind::PTK_String8),
              tarnkit::StringType::UuidString);
    EXPECT_EQ(tarnkit::PrimitiveTypes::UuidOf(Smp::PrimitiveTypeKind::PTK_None), Smp::Uuid());
    EXPECT_EQ(tarnkit::PrimitiveTypes::UuidOf(static_cast<Smp::PrimitiveTypeKind>(99)),
              Smp::Uuid());
}

}  // namespace
