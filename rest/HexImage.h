#pragma once
#include <string>

#include "Smp/IStorageWriter.h"

namespace corvanite {
namespace rest {

// The 16 digits "0123456789abcdef" that HexImage writes, lowercase.
extern const char* const _hexDigit;

// A storage writer that keeps the bytes stored into it as lowercase hexadecimal text, two
// digits a byte, high half first, without separator.
class HexImage : public virtual Smp::IStorageWriter {
  public:
    void Store(const void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override;
    Smp::String8 GetStateVectorFilePath() const override;

    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace rest
}  // namespace corvanite
