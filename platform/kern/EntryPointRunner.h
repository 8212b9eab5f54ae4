#pragma once
#include "Smp/IEntryPoint.h"
#include "Smp/Services/ILogger.h"

namespace corvanite {
namespace kern {

// Executes an entry point; an exception it throws is logged as an error with the entry point
// as sender ("Entry point <path> failed: <what>") and goes no further.
void executeLogged(const Smp::IEntryPoint* entryPoint, Smp::Services::ILogger* logger);

}  // namespace kern
}  // namespace corvanite
