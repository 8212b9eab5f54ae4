/*
 * Splits a name at its last slash: "a/b/s.bin" gives "a/b" and "s.bin", "s.bin" gives "" and
 * itself, "/s.bin" gives "" and "s.bin".
 */
#include "StateFileName.h"

namespace corvanite {
namespace kern {

std::string StateFileName::directory(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? "" : fileName.substr(0, slash);
}

std::string StateFileName::base(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace kern
}  // namespace corvanite
