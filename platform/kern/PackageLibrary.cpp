#include "PackageLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace corvanite {
namespace kern {

namespace {

using InitialiseFn = bool (*)(Smp::ISimulator*);
using FinaliseFn = bool (*)();

// The uses of every loaded package, by handle. The lock is held while a package initialises
// or finalises, so that a count and the package's state change together; it is recursive so
// that a package may load another one from its Initialise.
std::recursive_mutex _usesMutex;
std::map<void*, int> _uses;

}  // namespace

PackageLibrary::PackageLibrary(const std::string& path)
    : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* error = dlerror();
        throw std::runtime_error(error != nullptr ? error : "cannot open " + path);
    }
    if (symbol("Initialise") == nullptr) {
        dlclose(handle_);
        throw std::runtime_error("Library " + path + " has no Initialise function");
    }
    std::lock_guard<std::recursive_mutex> lock(_usesMutex);
    ++_uses[handle_];
}

PackageLibrary::~PackageLibrary() {
    release();
    dlclose(handle_);
}

void* PackageLibrary::symbol(const char* name) const {
    dlerror();
    return dlsym(handle_, name);
}

void PackageLibrary::initialise(Smp::ISimulator* simulator) const {
    auto initialiseFn = reinterpret_cast<InitialiseFn>(symbol("Initialise"));
    bool initialised = false;
    {
        std::lock_guard<std::recursive_mutex> lock(_usesMutex);
        initialised = initialiseFn(simulator);
    }
    if (!initialised) {
        throw std::runtime_error("Initialise of library " + path_ + " failed");
    }
}

void PackageLibrary::release() {
    if (released_) {
        return;
    }
    released_ = true;
    std::lock_guard<std::recursive_mutex> lock(_usesMutex);
    if (--_uses[handle_] > 0) {
        return;
    }
    _uses.erase(handle_);
    if (auto finaliseFn = reinterpret_cast<FinaliseFn>(symbol("Finalise"))) {
        finaliseFn();
    }
}

}  // namespace kern
}  // namespace corvanite
