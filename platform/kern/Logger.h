#pragma once
#include <deque>
#include <mutex>
#include <vector>

#include "Smp/Services/ILogger.h"
#include "Smp/Services/ITimeKeeper.h"
#include "corvanite/kern/Kernel.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace kern {

// Writes one line per message on standard output, "<simulation time ns> <Kind> <sender
// path>: <message>", flushed, and records the newest `_logRecordLimit` messages for tests.
// Any thread may log.
class Logger : public tarnkit::Service, public virtual Smp::Services::ILogger, public ILogRecorder {
  public:
    Logger(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
           const Smp::Services::ITimeKeeper& timeKeeper);

    void Log(const Smp::IObject* sender, Smp::String8 message,
             Smp::Services::LogMessageKind kind) override;
    // The kind of a name ("Information", "Event", "Warning", "Error", "Debug"), -1 for others.
    Smp::Services::LogMessageKind QueryLogMessageKind(Smp::String8 messageKindName) override;

    std::vector<LogRecord> GetRecords() const override;
    void ClearRecords() override;

  private:
    const Smp::Services::ITimeKeeper& timeKeeper_;
    mutable std::mutex mutex_;
    std::deque<LogRecord> records_;
};

}  // namespace kern
}  // namespace corvanite
