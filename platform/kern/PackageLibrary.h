#pragma once
#include <string>

#include "Smp/ISimulator.h"

namespace corvanite {
namespace kern {

// One SMP package opened with dlopen. The handle is closed on destruction.
class PackageLibrary {
  public:
    // Opens the library (RTLD_NOW | RTLD_LOCAL, the path as given) and finds its Initialise;
    // throws std::runtime_error with the loader's text, or when Initialise is missing.
    explicit PackageLibrary(const std::string& path);
    ~PackageLibrary();
    PackageLibrary(const PackageLibrary&) = delete;
    PackageLibrary& operator=(const PackageLibrary&) = delete;

    // Throws std::runtime_error when the package's Initialise returns false.
    void initialise(Smp::ISimulator* simulator) const;
    // Calls the package's Finalise, when it has one.
    void finalise() const;

  private:
    void* symbol(const char* name) const;

    std::string path;
    void* handle;
};

}  // namespace kern
}  // namespace corvanite
