#pragma once

#include <string>

#include "DLib.h"

namespace corvanite::sys {

// A library opened with the Linux dynamic loader, closed on destruction. The name is tried
// as given, then with ".so" appended, then with "lib" in front and ".so" appended.
class NativeLib : public DLib::IHandler {
  public:
    // Throws std::logic_error for a null name and std::runtime_error when no form loads.
    explicit NativeLib(const char* name);
    ~NativeLib() override;

    NativeLib(const NativeLib&) = delete;
    NativeLib& operator=(const NativeLib&) = delete;

    const std::string& getName() const override;
    // Throws std::logic_error for a null symbol name.
    void* getEntry(const char* symbol) const override;

  private:
    static void* open(const std::string& name);

    std::string name_;
    void* handle_;
};

}  // namespace corvanite::sys
