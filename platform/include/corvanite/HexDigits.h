#pragma once
// Hexadecimal digits, for every text of ours that holds bytes as digits: uuid texts, field
// images, escapes in request paths and queries.

namespace corvanite {

// The lowercase digits, by value.
inline constexpr char _hexDigits[] = "0123456789abcdef";

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

}  // namespace corvanite
