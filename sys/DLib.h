#pragma once

#include <memory>
#include <string>

namespace corvanite::sys {

// A loaded shared library, found by a short name; unloaded when the DLib is destroyed.
// Entry addresses taken from it must not be used after the DLib is gone.
class DLib {
  public:
    // The work behind a DLib: one loaded library and its symbol look-up.
    class IHandler {
      public:
        virtual ~IHandler() = default;
        // The name as given to the loader, not the file that finally loaded.
        virtual const std::string& getName() const = 0;
        // The symbol's address, or null (after logging a warning) when it is not found.
        virtual void* getEntry(const char* symbol) const = 0;
    };

    // Loads the library through NativeLib; its exceptions pass unchanged.
    explicit DLib(const char* name);
    virtual ~DLib();

    // One owner per loaded library: a copy would unload it twice.
    DLib(const DLib&) = delete;
    DLib& operator=(const DLib&) = delete;

    const std::unique_ptr<IHandler> handler;
};

}  // namespace corvanite::sys
