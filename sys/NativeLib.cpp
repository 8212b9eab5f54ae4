#include "NativeLib.h"

#include <dlfcn.h>

#include <stdexcept>

#include "Logger.h"

namespace corvanite::sys {

namespace {

// Both binding bits together (the loader reads the pair as lazy binding), and no RTLD_GLOBAL:
// the library's symbols stay its own.
constexpr int _openMode = RTLD_LAZY | RTLD_NOW;

// A null name is the caller's fault; it is refused before the loader sees it.
const char* checked(const char* name, const char* what) {
    if (name == nullptr) {
        throw std::logic_error(std::string("NativeLib: the ") + what + " name is null");
    }
    return name;
}

// The loader's error text of this thread, empty when it has none.
std::string loaderError() {
    const char* error = dlerror();
    return error != nullptr ? error : "";
}

}  // namespace

NativeLib::NativeLib(const char* name) : name_(checked(name, "library")), handle_(open(name_)) {}

NativeLib::~NativeLib() {
    dlclose(handle_);
}

void* NativeLib::open(const std::string& name) {
    for (const std::string& file : {name, name + ".so", "lib" + name + ".so"}) {
        // dlmopen into the base namespace is dlopen, and the loader takes the run path of
        // this library as the caller's even where dlopen itself is interposed (sanitizers).
        if (void* handle = dlmopen(LM_ID_BASE, file.c_str(), _openMode)) {
            return handle;
        }
    }
    const std::string message = "Can't load library " + name + ": " + loaderError();
    _logger->log("ERROR", message);
    throw std::runtime_error(message);
}

const std::string& NativeLib::getName() const {
    return name_;
}

void* NativeLib::getEntry(const char* symbol) const {
    checked(symbol, "symbol");
    dlerror();  // forget an earlier error, so the text below is about this look-up
    void* entry = dlsym(handle_, symbol);
    if (entry == nullptr) {
        _logger->log("WARNING", "Can't find Symbol " + std::string(symbol) + " from lib " + name_ +
                                    ": " + loaderError());
    }
    return entry;
}

}  // namespace corvanite::sys
