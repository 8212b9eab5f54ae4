/*
 * Replays a byte vector front to back into caller memory. position_ makes successive Restore calls
 * read consecutive slices. The vector is held by reference, so it must outlive the reader.
 */
#include "ByteReader.h"

#include <cstring>
#include <stdexcept>

#include "StateFileName.h"

namespace corvanite {
namespace kern {

ByteReader::ByteReader(const std::vector<char>& data, std::string fileName)
    : data_(data),
      fileName_(StateFileName::base(fileName)),
      filePath_(StateFileName::directory(fileName)) {}

void ByteReader::Restore(void* address, Smp::UInt64 size) {
    if (size > remaining()) {
        throw std::runtime_error("state data too short: " + std::to_string(size) +
                                 " bytes wanted, " + std::to_string(remaining()) + " left");
    }
    // memcpy is skipped for a zero size, where the address need not point anywhere valid.
    if (size > 0) {
        std::memcpy(address, data_.data() + position_, size);
    }
    position_ += size;
}

}  // namespace kern
}  // namespace corvanite
