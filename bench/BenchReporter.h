#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace corvanite {
namespace bench {

// The console reporter that also keeps each benchmark's median CPU time, so that a program can
// print the ratio of two benchmarks measured in the same run. CPU time rather than real time:
// on a shared machine it is the less disturbed by other processes.
class BenchReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& reports) override;
    // Prints "<label>: <ratio> (target at most <limit>): met|NOT met"; a benchmark that did
    // not run is reported as missing.
    void printRatio(const std::string& label, const std::string& numerator,
                    const std::string& denominator, double limit) const;

  private:
    std::map<std::string, double> medians;
};

}  // namespace bench
}  // namespace corvanite
