#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tarnkit {

// The SHA-1 digest of a text (FIPS 180-4); the source of name-based uuids.
std::array<std::uint8_t, 20> sha1(const std::string& text);

}  // namespace tarnkit
