/*
 * Parses and prints uuids in the 8-4-4-4-12 text form: the constructor reads 36 characters into 16
 * bytes, refusing a null text, any other length, a misplaced dash or a non-hex digit, and toString
 * writes the bytes back in the same layout.
 */
#include "Smp/Uuid.h"

#include <cstring>
#include <stdexcept>

#include "corvanite/HexDigits.h"

namespace Smp {

namespace {

constexpr std::size_t _textLength = 36;

bool isDash(std::size_t position) {
    return position == 8 || position == 13 || position == 18 || position == 23;
}

[[noreturn]] void badText(String8 text) {
    throw std::invalid_argument(std::string("invalid uuid text '") + (text ? text : "null") +
                                "': expected 8-4-4-4-12 hexadecimal digits");
}

}  // namespace

Uuid::Uuid(String8 text) : bytes_{} {
    if (text == nullptr || std::strlen(text) != _textLength) {
        badText(text);
    }
    std::size_t byte = 0;
    for (std::size_t position = 0; position < _textLength; ++position) {
        if (isDash(position)) {
            if (text[position] != '-') {
                badText(text);
            }
            continue;
        }
        // Each hex position starts a pair and no pair straddles a dash, so "12" at positions 0 and
        // 1 gives byte 0x12.
        const int high = corvanite::hexDigitValue(text[position]);
        const int low = corvanite::hexDigitValue(text[position + 1]);
        if (high < 0 || low < 0) {
            badText(text);
        }
        bytes_[byte++] = static_cast<UInt8>(high * 16 + low);
        ++position;
    }
}

std::string Uuid::toString() const {
    std::string text(_textLength, '-');
    std::size_t at = 0;
    for (std::size_t byte = 0; byte < bytes_.size(); ++byte) {
        // Dashes come before bytes 4, 6, 8 and 10, which are text positions 8, 13, 18 and 23,
        // already filled with '-'.
        if (byte == 4 || byte == 6 || byte == 8 || byte == 10) {
            ++at;  // over the dash
        }
        text[at++] = corvanite::_hexDigits[bytes_[byte] >> 4];
        text[at++] = corvanite::_hexDigits[bytes_[byte] & 0x0f];
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, const Uuid& uuid) {
    return os << uuid.toString();
}

}  // namespace Smp
