#pragma once

#include <ctime>
#include <mutex>
#include <ostream>
#include <string>

namespace corvanite::sys {

// Writes one time-stamped line per message on a stream it does not own. Any thread may log:
// each line is written whole and flushed under the logger's mutex.
class Logger {
  public:
    explicit Logger(std::ostream& out);
    virtual ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Writes "<seconds>.<nine-digit nanoseconds>\t<level>\t<message>\n" and flushes.
    virtual void log(std::string level, std::string message);

    // The line that log() writes for a message logged at the given real-time clock reading.
    static std::string formatLine(const timespec& time, const std::string& level,
                                  const std::string& message);

  private:
    std::ostream* out_;
    std::mutex mutex_;
};

// The process-wide logger on standard output; log through _logger, never name it.
extern Logger _loggerInternal;
extern Logger* const _logger;

}  // namespace corvanite::sys
