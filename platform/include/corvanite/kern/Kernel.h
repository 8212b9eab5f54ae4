#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Smp/ISimulator.h"
#include "Smp/Services/EventId.h"

// The kernel's entry: a new simulator with the containers "Models" and "Services" and the
// services Logger, TimeKeeper, Scheduler, EventManager, Resolver and LinkRegistry.
extern "C" Smp::ISimulator* CreateSimulator(Smp::String8 name, Smp::String8 description,
                                            Smp::IObject* parent);

namespace corvanite {
namespace kern {

struct LogRecord {
    std::string sender;  // the sender's path, "" for none
    std::string message;
    Smp::Services::LogMessageKind kind;
};

// How many records the kernel's logger keeps: the newest ones, so that a long simulation's
// memory does not grow with its log.
constexpr std::size_t _logRecordLimit = 100000;

// Implemented by the kernel's logger, for tests: the messages logged since the last clear, the
// newest `_logRecordLimit` of them when there were more, oldest first.
class ILogRecorder {
  public:
    virtual ~ILogRecorder() = default;
    virtual std::vector<LogRecord> GetRecords() const = 0;
    virtual void ClearRecords() = 0;
};

}  // namespace kern
}  // namespace corvanite
