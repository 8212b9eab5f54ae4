/*
 * Formats each message with the simulation time, the kind name and the sender's path, prints it,
 * and keeps a bounded deque of records for GetRecords. The line is built before mutex_ is taken.
 * Only the printing and the record update happen under the lock, so whole lines from different
 * threads do not interleave.
 */
#include "Logger.h"

#include <cstring>
#include <iostream>
#include <string>

#include "ObjectPath.h"

namespace corvanite {
namespace kern {

namespace {

// Names of the message kinds, by kind number.
const char* const _kindNames[] = {"Information", "Event", "Warning", "Error", "Debug"};
// Must equal the number of names in _kindNames, because kindText and QueryLogMessageKind index
// that array up to this bound.
constexpr Smp::Services::LogMessageKind _kindCount = 5;

std::string kindText(Smp::Services::LogMessageKind kind) {
    // A kind outside 0 to 4 prints as its number; for example, kind 7 prints as "7".
    return kind >= 0 && kind < _kindCount ? _kindNames[kind] : std::to_string(kind);
}

}  // namespace

Logger::Logger(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
               const Smp::Services::ITimeKeeper& timeKeeper)
    : Service(name, description, parent), timeKeeper_(timeKeeper) {}

void Logger::Log(const Smp::IObject* sender, Smp::String8 message,
                 Smp::Services::LogMessageKind kind) {
    LogRecord record{pathOf(sender), message != nullptr ? message : "", kind};
    const std::string line = std::to_string(timeKeeper_.GetSimulationTime()) + " " +
                             kindText(kind) + " " + record.sender + ": " + record.message + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    std::cout << line << std::flush;
    // At the limit the oldest record is dropped first, so the deque never grows past
    // _logRecordLimit.
    if (records_.size() == _logRecordLimit) {
        records_.pop_front();
    }
    records_.push_back(std::move(record));
}

Smp::Services::LogMessageKind Logger::QueryLogMessageKind(Smp::String8 messageKindName) {
    for (Smp::Services::LogMessageKind kind = 0; kind < _kindCount; ++kind) {
        if (messageKindName != nullptr && std::strcmp(_kindNames[kind], messageKindName) == 0) {
            return kind;
        }
    }
    return -1;
}

std::vector<LogRecord> Logger::GetRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returned as a copy, so the caller can read it after the lock is released.
    return std::vector<LogRecord>(records_.begin(), records_.end());
}

void Logger::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

}  // namespace kern
}  // namespace corvanite
