#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvanite {
namespace kern {

// The simulator's state file on disk. Each failure throws std::runtime_error naming the file.
struct StateFile {
    // The bytes of a regular file, opened without following a link and without blocking, of at
    // most `limit` bytes (a longer file is refused unread).
    static std::vector<char> read(const std::string& fileName, std::uint64_t limit);
    // Writes a temporary file in the target's directory and renames it into place: the file
    // holds either its old bytes or all the new ones, whatever fails.
    static void write(const std::string& fileName, const std::vector<char>& bytes);
};

}  // namespace kern
}  // namespace corvanite
