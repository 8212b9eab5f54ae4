#pragma once
#include <string>

#include "Smp/ISimulator.h"

namespace corvanite {
namespace kern {

// One simulator's use of an SMP package opened with dlopen. A package keeps one state for the
// whole process, so the uses of each loaded package are counted process-wide (by its handle):
// release() calls the package's Finalise only when the last use of it ends. The handle is
// closed on destruction, after the use is released.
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
    // Ends this use; the last use of the package calls its Finalise, when it has one. Once only.
    void release();

  private:
    void* symbol(const char* name) const;

    std::string path_;
    void* handle_;
    bool released_ = false;
};

}  // namespace kern
}  // namespace corvanite
