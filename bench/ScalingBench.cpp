// Scaling: building simulations of 1 000 and 10 000 components (CreateSimulator, Publish,
// Configure, Connect) and reading their recursive simulator document over HTTP. Sizes
// alternate so that a drift of the machine's speed touches both alike; each figure is the
// median of its runs. The limit line: the time RapidJSON's writer alone takes to write a
// document of the same shape and texts from plain C++ data, against which the recursive
// document's time is given as a ratio. Configure is timed once more with the caches emptied
// just before it, at both sizes: that ratio shows how its work grows, apart from the small
// simulation still sitting in the caches after the steps before it.
//
//   bench_scaling [RUNS]
//
// The figures go to standard error: standard output carries the simulators' own log lines.
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <sol/sol.hpp>
#include <string>
#include <vector>

#include "HttpProbe.h"
#include "PlainDocument.h"

namespace {

constexpr unsigned short _firstPort = 18300;
constexpr int _documentReads = 9;
const std::vector<int> _sizes = {1000, 10000};
const std::vector<std::string> _steps = {"CreateSimulator", "Publish", "Configure", "Connect"};

const std::string _coldConfigure = "Configure, caches emptied";
// Written just before a cold Configure: far more than every cache level holds.
constexpr std::size_t _evictionBytes = std::size_t{256} << 20;

using Clock = std::chrono::steady_clock;

// What a run times: every step and the document reads, or only Configure, after emptying the
// caches.
enum class Run { whole, coldConfigure };

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread, which runs every build step: on a busy machine it shows
// the work of a step apart from the time spent waiting for a processor.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Figures of one size: each step's wall and thread CPU times, the build totals, and the
// document reads' times and sizes.
using Figures = std::map<std::string, std::vector<double>>;

// The limit line: RapidJSON's writer alone writing the document's shape and texts from plain
// data.
void timeWriterAlone(const std::string& document, Figures& figures) {
    const corvanite::bench::PlainDocument plain(document);
    for (int i = 0; i < _documentReads; ++i) {
        const auto start = Clock::now();
        const std::string written = plain.write();
        figures["writer alone"].push_back(millisecondsSince(start));
        figures["writer alone bytes"].push_back(static_cast<double>(written.size()));
    }
}

// Writes a buffer larger than the caches, so that what a step reads next comes from memory.
void emptyCaches() {
    static std::vector<char> junk(_evictionBytes);
    volatile char* bytes = junk.data();
    for (std::size_t i = 0; i < junk.size(); i += 64) bytes[i] = static_cast<char>(bytes[i] + 1);
}

// Reads the recursive document of the simulation on `port` a few times.
void timeDocument(unsigned short port, Figures& figures) {
    boost::asio::io_context context;
    corvanite::bench::HttpProbe probe(context, "127.0.0.1", port);
    for (int i = 0; i < _documentReads; ++i) {
        const auto start = Clock::now();
        const auto reply = probe.get("/api/v1/scale?recursive=true");
        figures["recursive document"].push_back(millisecondsSince(start));
        if (reply.status != 200)
            throw std::runtime_error("document status " + std::to_string(reply.status));
        figures["document bytes"].push_back(static_cast<double>(reply.body.size()));
        if (i + 1 == _documentReads) timeWriterAlone(reply.body, figures);
    }
}

// Builds one simulation of `size` components in its own Lua state and times its steps, then
// reads its recursive document a few times; a cold run times Configure only.
void runOnce(int size, unsigned short port, Run run, Figures& figures) {
    sol::state lua;
    lua.open_libraries(sol::lib::base, sol::lib::package, sol::lib::string, sol::lib::os,
                       sol::lib::math, sol::lib::table, sol::lib::debug);
    sol::protected_function make = lua.script_file(CORVANITE_BENCH_DIR "/scaling.lua");
    sol::table steps = make(size, CORVANITE_BENCH_LIB, port).get<sol::table>();
    double total = 0;
    double cpuTotal = 0;
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        sol::protected_function step = steps[i + 1][2];
        const bool cold = run == Run::coldConfigure && _steps[i] == "Configure";
        if (cold) emptyCaches();
        const auto start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        const sol::protected_function_result result = step();
        const double elapsed = millisecondsSince(start);
        const double cpu = threadCpuMilliseconds() - cpuStart;
        if (!result.valid()) throw std::runtime_error(result.get<sol::error>().what());
        if (cold) figures[_coldConfigure].push_back(elapsed);
        if (run == Run::coldConfigure) continue;
        figures[_steps[i]].push_back(elapsed);
        figures[_steps[i] + " cpu"].push_back(cpu);
        total += elapsed;
        cpuTotal += cpu;
    }
    if (run == Run::coldConfigure) return;
    figures["build total"].push_back(total);
    figures["build total cpu"].push_back(cpuTotal);
    timeDocument(port, figures);
}

double sizeRatio(const std::string& name, std::map<int, Figures>& bySize) {
    return median(bySize[_sizes.back()][name]) / median(bySize[_sizes.front()][name]);
}

void printRatio(const std::string& name, std::map<int, Figures>& bySize) {
    const double ratio = sizeRatio(name, bySize);
    std::fprintf(stderr, "ratio %-22s %dk/%dk: %6.2f (target at most 11): %s\n", name.c_str(),
                 _sizes.back() / 1000, _sizes.front() / 1000, ratio,
                 ratio <= 11 ? "met" : "NOT met");
}

// The cold Configure's ratio, which has no target of its own: 10 is work growing linearly.
void printColdRatio(std::map<int, Figures>& bySize) {
    std::fprintf(stderr, "ratio %s %dk/%dk: %6.2f (the growth of its work; no target)\n",
                 _coldConfigure.c_str(), _sizes.back() / 1000, _sizes.front() / 1000,
                 sizeRatio(_coldConfigure, bySize));
}

// The recursive document's time at each size against the writer alone.
void printLimitRatio(std::map<int, Figures>& bySize) {
    for (int size : _sizes) {
        const double ratio =
            median(bySize[size]["recursive document"]) / median(bySize[size]["writer alone"]);
        std::fprintf(stderr, "ratio %-22s %dk: %6.2f (target at most 3): %s\n",
                     "document/writer alone", size / 1000, ratio, ratio <= 3 ? "met" : "NOT met");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    std::map<int, Figures> bySize;
    unsigned short port = _firstPort;
    try {
        // A first, uncounted run loads the libraries and warms the allocator.
        Figures warmUp;
        runOnce(_sizes.front(), port++, Run::whole, warmUp);
        for (Run run : {Run::whole, Run::coldConfigure}) {
            for (int i = 0; i < runs; ++i) {
                for (int size : _sizes) runOnce(size, port++, run, bySize[size]);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scaling benchmark failed: %s\n", error.what());
        return 1;
    }
    for (int size : _sizes) {
        std::fprintf(stderr, "%d components (median of %d runs):\n", size, runs);
        for (const auto& [name, values] : bySize[size]) {
            std::fprintf(stderr, "  %-22s %12.2f%s\n", name.c_str(), median(values),
                         name.find("bytes") != std::string::npos ? " bytes" : " ms");
        }
    }
    for (const std::string& step : _steps) {
        printRatio(step, bySize);
        printRatio(step + " cpu", bySize);
    }
    printColdRatio(bySize);
    printRatio("recursive document", bySize);
    printLimitRatio(bySize);
    printRatio("build total cpu", bySize);
    printRatio("build total", bySize);
    return 0;
}
