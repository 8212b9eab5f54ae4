#include "BenchReporter.h"

#include <cstdio>

namespace corvanite {
namespace bench {

void BenchReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
            !run.error_occurred) {
            medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
}

void BenchReporter::printRatio(const std::string& label, const std::string& numerator,
                               const std::string& denominator, double limit) const {
    const auto top = medians.find(numerator);
    const auto bottom = medians.find(denominator);
    if (top == medians.end() || bottom == medians.end() || bottom->second <= 0) {
        std::printf("%s: missing (a benchmark failed)\n", label.c_str());
        return;
    }
    const double ratio = top->second / bottom->second;
    std::printf("%s: %.3f (target at most %.2f): %s\n", label.c_str(), ratio, limit,
                ratio <= limit ? "met" : "NOT met");
}

}  // namespace bench
}  // namespace corvanite
