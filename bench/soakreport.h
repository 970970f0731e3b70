#pragma once

#include <QList>
#include <QtGlobal>

// One sample of the soak: the process, the log on disk, the GUI thread's longest turn since the sample
// before, and the work so far.
struct SoakSample {
    int atSec = 0;
    qint64 rssKiB = 0;
    int threads = 0;
    int descriptors = 0;
    qint64 logBytes = 0;
    qint64 longestTurnUs = 0;
    // The longest turn in which the soak's own code ran (its requests, samples, restarts).
    qint64 longestOwnTurnUs = 0;
    int rows = 0;
    int roomSize = 0;
    int pins = 0;
    int recalls = 0;
    int lists = 0;
    int timeOuts = 0;
    int toasts = 0;
};

// What the soak counted beyond its samples.
struct SoakTotals {
    int pinsFailed = 0;
    int recallsFailed = 0;
    int failedReplies = 0;
    int restarts = 0;
    int restartsMatched = 0;
    qint64 slowestMatchMs = 0;
};

// The soak's table, one row a sample, and its goals judged against the samples.
class SoakReport {
public:
    // Memory is judged against the first sample at or after this, when the caches are warm.
    static constexpr int warmSec = 300;
    static constexpr double rssGrowthAllowed = 0.10;
    // Four rotated files past the live one, each at most 16 MiB.
    static constexpr qint64 logBound = 5LL * 16 * 1024 * 1024;

    static void printTable(const QList<SoakSample>& samples);
    // Prints each goal with PASS or MISS; true when all were met.
    static bool printVerdicts(const QList<SoakSample>& samples, const SoakTotals& totals);

private:
    static int warmIndex(const QList<SoakSample>& samples);
};
