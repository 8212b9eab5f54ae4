#pragma once
// A state directory of the test's own: CORVANITE_STATE_DIR names it while the object lives, so
// that the REST services made meanwhile keep their state files there.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace reliability {

class StateFiles {
  public:
    StateFiles() {
        char name[] = "/tmp/corvanite-access-stateXXXXXX";
        path = mkdtemp(name) != nullptr ? name : "";
        setenv("CORVANITE_STATE_DIR", path.c_str(), 1);
    }
    ~StateFiles() {
        unsetenv("CORVANITE_STATE_DIR");
        std::filesystem::remove_all(path);
    }
    StateFiles(const StateFiles&) = delete;
    StateFiles& operator=(const StateFiles&) = delete;

    std::string path;
};

}  // namespace reliability
