#pragma once
#include <string>
#include <vector>

#include "Smp/IStorageWriter.h"

namespace corvanite {
namespace kern {

// Collects stored bytes in memory.
class ByteWriter : public Smp::IStorageWriter {
  public:
    explicit ByteWriter(std::string fileName = "");

    void Store(const void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override { return fileName.c_str(); }
    Smp::String8 GetStateVectorFilePath() const override { return filePath.c_str(); }

    const std::vector<char>& bytes() const { return data; }

  private:
    std::string fileName;
    std::string filePath;
    std::vector<char> data;
};

}  // namespace kern
}  // namespace corvanite
