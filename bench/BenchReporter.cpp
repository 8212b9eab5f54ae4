/*
 * Splits each batch of benchmark runs in two: single repetitions only lower a per-name minimum of
 * adjusted CPU time, while aggregate rows go on to the console table and their medians are kept.
 * printRatio divides the stored medians and minima of two names, so it gives figures only after
 * the benchmarks have reported.
 */
#include "BenchReporter.h"

#include <algorithm>
#include <cstdio>

namespace corvanite {
namespace bench {

void BenchReporter::ReportRuns(const std::vector<Run>& reports) {
    std::vector<Run> aggregates;
    for (const Run& run : reports) {
        // Failed runs add nothing to either map or to the table, so printRatio later reports their
        // name as missing.
        if (run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        if (run.run_type == Run::RT_Iteration) {
            const auto known = fastest_.find(name);
            const double time = run.GetAdjustedCPUTime();
            // The first repetition of a name sets its value; each later one keeps the smaller of
            // the two.
            fastest_[name] = known == fastest_.end() ? time : std::min(known->second, time);
        } else {
            if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedCPUTime();
            aggregates.push_back(run);
        }
    }
    // Single repetitions are never printed; only the aggregates reach the table.
    if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
}

void BenchReporter::printRatio(const std::string& label, const std::string& numerator,
                               const std::string& denominator, double limit) const {
    const auto top = medians_.find(numerator);
    const auto bottom = medians_.find(denominator);
    if (top == medians_.end() || bottom == medians_.end() || bottom->second <= 0) {
        std::printf("ratio %s: missing (a benchmark failed)\n", label.c_str());
        return;
    }
    const double ratio = top->second / bottom->second;
    // at throws std::out_of_range if either name has no recorded repetition.
    const double fastestRatio = fastest_.at(numerator) / fastest_.at(denominator);
    std::printf(
        "ratio %s, median CPU time: %.3f (target at most %.2f): %s; fastest repetitions: "
        "%.3f\n",
        label.c_str(), ratio, limit, ratio <= limit ? "met" : "NOT met", fastestRatio);
}

}  // namespace bench
}  // namespace corvanite
