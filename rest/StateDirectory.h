#pragma once
#include <string>

#include "Unprocessable.h"

namespace corvanite {
namespace rest {

// The one directory in which the state files named by clients live: the process's working
// directory, unless the environment variable CORVANITE_STATE_DIR names another.
class StateDirectory {
  public:
    // A name that is not a plain file name.
    class BadName : public Unprocessable {
      public:
        using Unprocessable::Unprocessable;
    };

    // The directory that the environment names.
    StateDirectory();
    // That directory; "" is the working directory.
    explicit StateDirectory(std::string directory);

    // The path of the state file of that name. Throws BadName unless the name is a plain file
    // name: not empty, not "." or "..", without "/" and without NUL.
    std::string pathOf(const std::string& name) const;

  private:
    std::string directory_;
};

}  // namespace rest
}  // namespace corvanite
