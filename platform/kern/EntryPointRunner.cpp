/*
 * Runs an entry point and turns any exception into one error log line, so a failing entry point
 * does not stop a caller that runs several in a row.
 */
#include "EntryPointRunner.h"

#include <exception>
#include <string>

#include "ObjectPath.h"

namespace corvanite {
namespace kern {

namespace {

void logFailure(const Smp::IEntryPoint* entryPoint, Smp::Services::ILogger* logger,
                const char* what) {
    const std::string message = "Entry point " + pathOf(entryPoint) + " failed: " + what;
    logger->Log(entryPoint, message.c_str(), Smp::Services::ILogger::LMK_Error);
}

}  // namespace

void executeLogged(const Smp::IEntryPoint* entryPoint, Smp::Services::ILogger* logger) {
    try {
        entryPoint->Execute();
    } catch (const std::exception& e) {
        logFailure(entryPoint, logger, e.what());
    } catch (...) {
        logFailure(entryPoint, logger, "unknown exception");
    }
}

}  // namespace kern
}  // namespace corvanite
