#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints what the console reporter prints and keeps each benchmark's median real time per iteration, so
// that the program can write its own table of ratios and goals at the end.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override;

    // Median real time of "name/arg" in nanoseconds; negative when it did not run.
    double medianNs(const std::string& key) const;

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> singles;
};
