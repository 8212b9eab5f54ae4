/*
 * Turns the bytes that a field's store operation hands over into hexadecimal text, appended in the
 * order they arrive.
 */
#include "HexImage.h"

#include "corvanite/HexDigits.h"

namespace corvanite {
namespace rest {

const char* const _hexDigit = _hexDigits;

void HexImage::Store(const void* address, Smp::UInt64 size) {
    const auto* bytes = static_cast<const unsigned char*>(address);
    // Each byte takes two digits, so for example 3 bytes reserve 6 more characters.
    text_.reserve(text_.size() + 2 * size);
    for (Smp::UInt64 i = 0; i < size; ++i) {
        text_ += _hexDigit[bytes[i] >> 4];
        text_ += _hexDigit[bytes[i] & 0x0f];
    }
}

Smp::String8 HexImage::GetStateVectorFileName() const {
    return nullptr;
}

Smp::String8 HexImage::GetStateVectorFilePath() const {
    return nullptr;
}

}  // namespace rest
}  // namespace corvanite
