#pragma once
#include <array>
#include <ostream>
#include <string>

#include "Smp/PrimitiveTypes.h"

namespace Smp {

// A 16-byte identifier; its text form is 8-4-4-4-12 lowercase hexadecimal digits.
class Uuid {
  public:
    constexpr Uuid() noexcept : bytes_{} {}
    constexpr explicit Uuid(const std::array<UInt8, 16>& data) noexcept : bytes_(data) {}
    // Parses the text form (upper or lower case digits); throws std::invalid_argument otherwise.
    explicit Uuid(String8 text);

    const std::array<UInt8, 16>& data() const noexcept { return bytes_; }
    std::string toString() const;

    bool operator==(const Uuid& other) const noexcept { return bytes_ == other.bytes_; }
    bool operator!=(const Uuid& other) const noexcept { return bytes_ != other.bytes_; }
    bool operator<(const Uuid& other) const noexcept { return bytes_ < other.bytes_; }

  private:
    std::array<UInt8, 16> bytes_;
};

std::ostream& operator<<(std::ostream& os, const Uuid& uuid);

}  // namespace Smp
