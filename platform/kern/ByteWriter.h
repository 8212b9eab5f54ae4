#pragma once
#include <string>
#include <vector>

#include "Smp/IStorageWriter.h"

namespace corvanite {
namespace kern {

// Collects stored bytes in memory.
class ByteWriter : public Smp::IStorageWriter {
  public:
    // The file name is split and reported back; nothing is written to disk.
    explicit ByteWriter(std::string fileName = "");

    void Store(const void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override { return fileName_.c_str(); }
    Smp::String8 GetStateVectorFilePath() const override { return filePath_.c_str(); }

    // A reference into the writer, valid only while the writer lives. Each later Store makes it
    // longer.
    const std::vector<char>& bytes() const { return data_; }

  private:
    std::string fileName_;
    std::string filePath_;
    std::vector<char> data_;
};

}  // namespace kern
}  // namespace corvanite
