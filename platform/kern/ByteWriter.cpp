/*
 * Appends each stored block to an in-memory byte vector. The given file name is only split into
 * base and directory for the state vector queries.
 */
#include "ByteWriter.h"

#include <utility>

#include "StateFileName.h"

namespace corvanite {
namespace kern {

ByteWriter::ByteWriter(std::string fileName)
    : fileName_(StateFileName::base(fileName)), filePath_(StateFileName::directory(fileName)) {}

void ByteWriter::Store(const void* address, Smp::UInt64 size) {
    const char* bytes = static_cast<const char*>(address);
    data_.insert(data_.end(), bytes, bytes + size);
}

}  // namespace kern
}  // namespace corvanite
