/*
 * Tests the logger, which writes each entry as "seconds.nanoseconds", a tab, the level, a tab, the
 * message and a newline. Line layout is checked through formatLine on fixed times, and the
 * timestamp is checked against the real-time clock. Other tests cover a flush after every line,
 * output unaffected by the stream's formatting flags, and lines kept whole when many threads log
 * at once. The process-wide logger must write on standard output.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Logger.h"

using corvanite::sys::Logger;

namespace {

const std::regex _timePrefix(R"(^\d+\.\d{9}\t)");

struct FormatCase {
    timespec time;
    const char* level;
    const char* message;
    const char* line;
};

// Nanoseconds are zero-padded to nine digits, so {42, 120000} gives "42.000120000". Level and
// message go out unchanged even with tabs or newlines, and empty ones still leave both tabs.
const FormatCase _formatCases[] = {
    {{5, 5}, "ERROR", "m", "5.000000005\tERROR\tm\n"},
    {{0, 0}, "", "", "0.000000000\t\t\n"},
    {{1700000000, 999999999},
     "WARNING",
     "two\nlines",
     "1700000000.999999999\tWARNING\ttwo\nlines\n"},
    {{42, 120000}, "free text", "\tx\t", "42.000120000\tfree text\t\tx\t\n"},
};

// getline drops each newline, so the final newline adds no empty element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

}  // namespace

TEST(Logger, FormatsSecondsNanosecondsLevelAndMessage) {
    for (const FormatCase& c : _formatCases) {
        EXPECT_EQ(Logger::formatLine(c.time, c.level, c.message), c.line);
    }
}

TEST(Logger, WritesOneFlushedLineStampedWithTheRealTimeClock) {
    std::ostringstream out;
    Logger logger(out);
    timespec before{}, after{};
    clock_gettime(CLOCK_REALTIME, &before);
    logger.log("", "");
    clock_gettime(CLOCK_REALTIME, &after);

    const std::string text = out.str();
    ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d{9}\t\t\n)"))) << text;
    // stoll stops at the dot and yields only the seconds.
    const long long seconds = std::stoll(text);
    EXPECT_LE(before.tv_sec, seconds);
    EXPECT_LE(seconds, after.tv_sec);
}

namespace {

// A stream buffer that notes how much it held each time the stream was flushed.
class FlushRecorder : public std::stringbuf {
  public:
    std::vector<size_t> flushedSizes;

  protected:
    // Runs on each flush, so the sizes show where flushes fell between lines.
    int sync() override {
        flushedSizes.push_back(str().size());
        return 0;
    }
};

}  // namespace

TEST(Logger, FlushesTheStreamAfterEachLine) {
    FlushRecorder buffer;
    std::ostream out(&buffer);
    Logger logger(out);
    logger.log("WARNING", "first");
    logger.log("ERROR", "second line");
    const std::vector<std::string> written = lines(buffer.str());
    ASSERT_EQ(written.size(), 2u);
    // The first flush comes right after the first line, so its size is that line plus its newline.
    EXPECT_EQ(buffer.flushedSizes,
              std::vector<size_t>({written[0].size() + 1, buffer.str().size()}));
}

TEST(Logger, IgnoresTheStreamsFormattingState) {
    std::ostringstream out;
    // If the logger used these flags, the numbers would print in hex with a base prefix and be
    // padded with stars to 40 characters.
    out << std::hex << std::showbase << std::setfill('*');
    out.width(40);
    Logger logger(out);
    logger.log("WARNING", "w");
    EXPECT_TRUE(std::regex_match(out.str(), std::regex(R"(\d+\.\d{9}\tWARNING\tw\n)")))
        << out.str();
}

TEST(Logger, KeepsLinesWholeWhenManyThreadsLog) {
    constexpr int threads = 8;
    constexpr int perThread = 400;
    std::ostringstream out;
    Logger logger(out);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&logger, t] {
            for (int i = 0; i < perThread; ++i) {
                // Each writer ends its message with 64 copies of its own letter, so a line mixed
                // with another writer's fails the suffix check below.
                logger.log("WARNING", "writer " + std::to_string(t) + " line " + std::to_string(i) +
                                          std::string(64, 'a' + t));
            }
        });
    }
    for (std::thread& w : writers) {
        w.join();
    }

    std::set<std::string> messages;
    for (const std::string& line : lines(out.str())) {
        std::smatch m;
        ASSERT_TRUE(
            std::regex_match(line, m, std::regex(R"(\d+\.\d{9}\tWARNING\t(writer (\d) .*))")))
            << line;
        const int t = std::stoi(m[2]);
        ASSERT_EQ(m[1].str().substr(m[1].length() - 64), std::string(64, 'a' + t)) << line;
        messages.insert(m[1]);
    }
    // Every message is distinct, so a count of 3200 shows that none was lost.
    EXPECT_EQ(messages.size(), static_cast<size_t>(threads * perThread));
}

TEST(Logger, ProcessWideLoggerWritesOnStandardOutput) {
    std::ostringstream out;
    // The buffer is restored before any check, so a failing check leaves std::cout intact.
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    corvanite::sys::_logger->log("ERROR", "on stdout");
    std::cout.rdbuf(saved);

    EXPECT_EQ(corvanite::sys::_logger, &corvanite::sys::_loggerInternal);
    EXPECT_TRUE(std::regex_search(out.str(), _timePrefix));
    EXPECT_EQ(out.str().substr(out.str().find('\t')), "\tERROR\ton stdout\n");
}
