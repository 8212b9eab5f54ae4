/*
 * Construction loads the library through NativeLib, which becomes the handler.
 */
#include "DLib.h"

#include "NativeLib.h"

namespace corvanite::sys {

DLib::DLib(const char* name) : handler(std::make_unique<NativeLib>(name)) {}

DLib::~DLib() = default;

}  // namespace corvanite::sys
