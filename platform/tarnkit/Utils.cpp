/*
 * Derives a uuid from a text through its SHA-1 digest, keeping its first 16 bytes, and turns a
 * mangled C++ type name into readable form.
 */
#include "tarnkit/Utils.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "Sha1.h"

namespace tarnkit {
namespace Utils {

Smp::Uuid GenerateUuid(const std::string& text) {
    const auto digest = sha1(text);
    std::array<Smp::UInt8, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = digest[i];
    }
    // For example a byte 6 of 0xab becomes 0x5b and a byte 8 of 0xff becomes 0xbf.
    bytes[6] = static_cast<Smp::UInt8>((bytes[6] & 0x0f) | 0x50);  // version 5: name-based
    bytes[8] = static_cast<Smp::UInt8>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return Smp::Uuid(bytes);
}

std::string DemangledTypeName(const char* mangled) {
    if (mangled == nullptr) {
        return "";
    }
    int status = 0;
    // The demangled buffer is released with std::free; on any failure the mangled text comes back
    // unchanged.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace Utils
}  // namespace tarnkit
