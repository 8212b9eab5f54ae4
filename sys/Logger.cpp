/*
 * Defines the process-wide logger on standard output and the line format behind every log call.
 * Each call reads the real-time clock, builds the whole line outside the lock, then writes and
 * flushes it while holding the mutex, so lines from different threads never interleave.
 */
#include "Logger.h"

#include <cstdio>
#include <iostream>

namespace corvanite::sys {

Logger _loggerInternal(std::cout);
Logger* const _logger = &_loggerInternal;

Logger::Logger(std::ostream& out) : out_(&out) {}

Logger::~Logger() = default;

std::string Logger::formatLine(const timespec& time, const std::string& level,
                               const std::string& message) {
    // The dot, nine digits, the tab and the terminator take 12 bytes, so a clock_gettime
    // nanosecond count fits.
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, ".%09ld\t", static_cast<long>(time.tv_nsec));
    // Seconds come first, unpadded: 12 s and 5 ns give "12.000000005\t" before the level.
    std::string line = std::to_string(static_cast<long long>(time.tv_sec));
    line.append(nanoseconds).append(level).append("\t").append(message).append("\n");
    return line;
}

void Logger::log(std::string level, std::string message) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Formatted before locking, and written unformatted, so the stream's flags have no say.
    const std::string line = formatLine(now, level, message);
    std::lock_guard<std::mutex> lock(mutex_);
    out_->write(line.data(), static_cast<std::streamsize>(line.size()));
    out_->flush();
}

}  // namespace corvanite::sys
