#include "PackageLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace corvanite {
namespace kern {

namespace {

using InitialiseFn = bool (*)(Smp::ISimulator*);
using FinaliseFn = bool (*)();

}  // namespace

PackageLibrary::PackageLibrary(const std::string& path)
    : path(path), handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) {
        const char* error = dlerror();
        throw std::runtime_error(error != nullptr ? error : "cannot open " + path);
    }
    if (symbol("Initialise") == nullptr) {
        dlclose(handle);
        throw std::runtime_error("Library " + path + " has no Initialise function");
    }
}

PackageLibrary::~PackageLibrary() {
    dlclose(handle);
}

void* PackageLibrary::symbol(const char* name) const {
    dlerror();
    return dlsym(handle, name);
}

void PackageLibrary::initialise(Smp::ISimulator* simulator) const {
    auto initialiseFn = reinterpret_cast<InitialiseFn>(symbol("Initialise"));
    if (!initialiseFn(simulator)) {
        throw std::runtime_error("Initialise of library " + path + " failed");
    }
}

void PackageLibrary::finalise() const {
    if (auto finaliseFn = reinterpret_cast<FinaliseFn>(symbol("Finalise"))) {
        finaliseFn();
    }
}

}  // namespace kern
}  // namespace corvanite
