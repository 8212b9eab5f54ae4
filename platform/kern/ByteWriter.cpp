#include "ByteWriter.h"

#include <utility>

#include "StateFileName.h"

namespace corvanite {
namespace kern {

ByteWriter::ByteWriter(std::string fileName)
    : fileName(StateFileName::base(fileName)), filePath(StateFileName::directory(fileName)) {}

void ByteWriter::Store(const void* address, Smp::UInt64 size) {
    const char* bytes = static_cast<const char*>(address);
    data.insert(data.end(), bytes, bytes + size);
}

}  // namespace kern
}  // namespace corvanite
