/*
 * Sorts each run's time into medians or singles under a key such as "name/arg", then lets the base
 * class print as usual; medianNs looks in the medians first.
 */
#include "collectingreporter.h"

void CollectingReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        if (run.error_occurred)
            continue;
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty())
            key += "/" + run.run_name.args;
        // The time comes in the run's own unit, so it is first brought to seconds: 2.5 ms is 2.5 /
        // 1e3 * 1e9 = 2500000 ns.
        const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median")
                medians[key] = ns;
        } else {
            singles[key] = ns;
        }
    }
    benchmark::ConsoleReporter::ReportRuns(reports);
}

double CollectingReporter::medianNs(const std::string& key) const {
    const auto median = medians.find(key);
    if (median != medians.end())
        return median->second;
    // Run without repetitions: the single run is the figure.
    const auto single = singles.find(key);
    return single != singles.end() ? single->second : -1.0;
}
