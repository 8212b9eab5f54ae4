#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Smp/IStorageReader.h"

namespace corvanite {
namespace kern {

// Restores bytes from memory, in order; running past the end throws std::runtime_error.
class ByteReader : public Smp::IStorageReader {
  public:
    explicit ByteReader(const std::vector<char>& data, std::string fileName = "");

    void Restore(void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override { return fileName_.c_str(); }
    Smp::String8 GetStateVectorFilePath() const override { return filePath_.c_str(); }

    std::size_t remaining() const { return data_.size() - position_; }

  private:
    const std::vector<char>& data_;
    std::size_t position_ = 0;
    std::string fileName_;
    std::string filePath_;
};

}  // namespace kern
}  // namespace corvanite
