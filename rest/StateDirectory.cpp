/*
 * Turns a client's file name into a path inside the state directory, refusing any name that could
 * reach outside it.
 */
#include "StateDirectory.h"

#include <cstdlib>
#include <utility>

namespace corvanite {
namespace rest {

namespace {

std::string fromEnvironment() {
    const char* directory = std::getenv("CORVANITE_STATE_DIR");
    // An unset variable gives "", which pathOf treats as the working directory.
    return directory != nullptr ? directory : "";
}

bool isPlainFileName(const std::string& name) {
    // The two-character search string holds '/' and NUL, so an embedded NUL is caught too: "a/b"
    // fails, "run.state" passes.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

StateDirectory::StateDirectory() : StateDirectory(fromEnvironment()) {}

StateDirectory::StateDirectory(std::string directory) : directory_(std::move(directory)) {}

std::string StateDirectory::pathOf(const std::string& name) const {
    if (!isPlainFileName(name)) {
        throw BadName(
            "The filename must be a plain file name in the state directory: no absolute path, "
            "no '..', no '/' and no NUL.");
    }
    if (directory_.empty()) {
        return name;
    }
    // A directory of "/tmp/" with the name "s" gives "/tmp/s", without a doubled slash.
    return directory_.back() == '/' ? directory_ + name : directory_ + "/" + name;
}

}  // namespace rest
}  // namespace corvanite
