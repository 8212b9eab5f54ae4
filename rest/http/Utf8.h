#pragma once
#include <string>
#include <string_view>

namespace corvanite {
namespace rest {

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool isValidUtf8(std::string_view text);

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD (three bytes EF BF BD); well-formed sequences are kept as they are.
std::string validUtf8(std::string_view text);

}  // namespace rest
}  // namespace corvanite
