#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace corvanite {
namespace bench {

// The console reporter that shows the aggregates of repeated benchmarks and keeps each
// benchmark's median and fastest repetition (CPU time per iteration), so that a program can
// print the ratio of two benchmarks measured in the same run. CPU time rather than real time:
// on a shared machine it is the less disturbed by other processes.
class BenchReporter : public benchmark::ConsoleReporter {
  public:
    // Plain tables without colour codes: the figures are read from logs as much as terminals.
    BenchReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& reports) override;
    // Prints "ratio <label>: <median ratio> (target at most <limit>): met|NOT met" and the
    // ratio of the fastest repetitions; a benchmark that did not run is reported as missing.
    void printRatio(const std::string& label, const std::string& numerator,
                    const std::string& denominator, double limit) const;

  private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> fastest_;
};

}  // namespace bench
}  // namespace corvanite
