#pragma once
#include <string>

namespace corvanite {
namespace kern {

// The directory part of a state file's name ("" when it has none) and the name after it.
struct StateFileName {
    static std::string directory(const std::string& fileName);
    static std::string base(const std::string& fileName);
};

}  // namespace kern
}  // namespace corvanite
