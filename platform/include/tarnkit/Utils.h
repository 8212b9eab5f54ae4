#pragma once
#include <string>

#include "Smp/Uuid.h"

namespace tarnkit {
namespace Utils {

// A name-based uuid: the same text always gives the same uuid.
Smp::Uuid GenerateUuid(const std::string& text);

// The qualified name of a class from its RTTI name; the name itself when it cannot be demangled.
std::string DemangledTypeName(const char* mangled);

}  // namespace Utils
}  // namespace tarnkit
