/*
 * Prints the soak's samples as a table and judges them against the run's goals. Both work on the
 * finished list of samples and keep no state. The verdicts first pick a warm sample as the
 * baseline, then compare the later ones with it: memory by its growth at the end, threads and
 * descriptors by the peaks of two halves. Log size is judged by its peak over the whole run, while
 * pins, recalls and toasts are read from the last sample, so those fields must be running totals.
 */
#include "soakreport.h"

#include "benchtable.h"

#include <QStringList>

#include <algorithm>

// Samples must be in time order. With samples every 30 s from 30 s on, the one at 300 s is chosen,
// index 9. A single sample gives index 0, and an empty list gives -1, which callers must rule out
// before indexing.
int SoakReport::warmIndex(const QList<SoakSample>& samples) {
    for (int i = 0; i < samples.size(); ++i) {
        if (samples.at(i).atSec >= warmSec)
            return i;
    }
    // A run shorter than the warm-up is judged against its second sample.
    return std::min(1, int(samples.size()) - 1);
}

void SoakReport::printTable(const QList<SoakSample>& samples) {
    BenchTable table(QStringLiteral("soak: the development host's stack under a busy room"));
    table.setHeader({QStringLiteral("t"), QStringLiteral("RSS"), QStringLiteral("threads"),
                     QStringLiteral("fds"), QStringLiteral("log on disk"), QStringLiteral("longest GUI turn"),
                     QStringLiteral("soak's own turn"), QStringLiteral("rows / room"),
                     QStringLiteral("pins / recalls"), QStringLiteral("list requests"),
                     QStringLiteral("time-outs"), QStringLiteral("false toasts")});
    for (const SoakSample& sample : samples) {
        // formatKiB takes KiB, so the log's bytes are divided first; the turns below go from
        // microseconds to milliseconds.
        table.addCells({QStringLiteral("%1 s").arg(sample.atSec), BenchTable::formatKiB(sample.rssKiB),
                        QString::number(sample.threads), QString::number(sample.descriptors),
                        BenchTable::formatKiB(sample.logBytes / 1024),
                        QStringLiteral("%1 ms").arg(sample.longestTurnUs / 1000.0, 0, 'f', 1),
                        QStringLiteral("%1 ms").arg(sample.longestOwnTurnUs / 1000.0, 0, 'f', 1),
                        QStringLiteral("%1 / %2").arg(sample.rows).arg(sample.roomSize),
                        QStringLiteral("%1 / %2").arg(sample.pins).arg(sample.recalls),
                        QString::number(sample.lists), QString::number(sample.timeOuts),
                        QString::number(sample.toasts)});
    }
    table.print();
}

namespace {

// Flat: what the second half of the run reached, past the warm-up, the first half reached too, within the
// margin. Descriptors and threads move with the requests in flight at the moment of a sample; a leak grows.
bool flat(const QList<SoakSample>& samples, int from, int margin, int (*value)(const SoakSample&)) {
    // With 21 samples and from at 10, middle is 15: samples 10 to 14 form the first half and 15 to
    // 20 the second, which takes the odd one.
    const int middle = from + (int(samples.size()) - from) / 2;
    int first = 0;
    int second = 0;
    for (int i = from; i < samples.size(); ++i) {
        int& half = i < middle ? first : second;
        half = std::max(half, value(samples.at(i)));
    }
    // One-sided: a fall passes. With a first peak of 20 and a margin of 2, a second peak of 22
    // passes and 23 misses.
    return second <= first + margin;
}

} // namespace

bool SoakReport::printVerdicts(const QList<SoakSample>& samples, const SoakTotals& totals) {
    // Without samples there is no baseline, and last() below needs at least one.
    if (samples.isEmpty())
        return false;
    const SoakSample& warm = samples.at(warmIndex(samples));
    const SoakSample& last = samples.last();
    // The lows and highs start from the warm sample rather than 0, or the minimum would stay at 0.
    int threadsLow = warm.threads, threadsHigh = warm.threads, fdsLow = warm.descriptors,
        fdsHigh = warm.descriptors;
    qint64 logHigh = 0, turnHigh = 0;
    for (const SoakSample& sample : samples) {
        logHigh = std::max(logHigh, sample.logBytes);
        turnHigh = std::max(turnHigh, sample.longestTurnUs);
        // The log and turn peaks above cover the whole run; the ranges below leave the warm-up
        // out.
        if (sample.atSec < warm.atSec)
            continue;
        threadsLow = std::min(threadsLow, sample.threads);
        threadsHigh = std::max(threadsHigh, sample.threads);
        fdsLow = std::min(fdsLow, sample.descriptors);
        fdsHigh = std::max(fdsHigh, sample.descriptors);
    }
    // From 200000 KiB to 215000 KiB is 0.075 and passes; 225000 KiB is 0.125 and misses. Shrinking
    // gives a negative growth, which passes. The test for 0 avoids a division by zero.
    const double growth = warm.rssKiB > 0 ? double(last.rssKiB - warm.rssKiB) / double(warm.rssKiB) : 0;
    const bool rssMet = growth <= rssGrowthAllowed;
    const int from = warmIndex(samples);
    // The lambdas capture nothing, which lets them convert to the plain function pointer flat()
    // takes.
    const bool threadsMet = flat(samples, from, 2, [](const SoakSample& s) { return s.threads; });
    const bool fdsMet = flat(samples, from, 4, [](const SoakSample& s) { return s.descriptors; });
    // A run too short for a restart meets this goal, 0 being equal to 0.
    const bool restartsMet = totals.restarts == totals.restartsMatched;
    const bool toastsMet = last.toasts == 0;
    const bool logMet = logHigh <= logBound;
    // Keeps an idle run from passing: with no pins and no recalls, the figures above would look
    // flat for want of load.
    const bool workMet = last.pins > 0 && last.recalls > 0;
    // The pointers from qPrintable live until the end of the call only, so they must not be kept
    // in variables.
    std::printf("RSS %s at %d s, %s at the end: %+.1f %% (goal +10 %% at most) %s\n",
                qPrintable(BenchTable::formatKiB(warm.rssKiB)), warm.atSec,
                qPrintable(BenchTable::formatKiB(last.rssKiB)), growth * 100,
                qPrintable(BenchTable::verdict(rssMet)));
    std::printf("threads %d to %d, descriptors %d to %d from %d s on %s %s\n", threadsLow, threadsHigh,
                fdsLow, fdsHigh, warm.atSec, qPrintable(BenchTable::verdict(threadsMet)),
                qPrintable(BenchTable::verdict(fdsMet)));
    std::printf("restarts %d, rows equal to the room within 2 s after %d (slowest %lld ms) %s\n",
                totals.restarts, totals.restartsMatched, static_cast<long long>(totals.slowestMatchMs),
                qPrintable(BenchTable::verdict(restartsMet)));
    std::printf("false toasts %d %s; log on disk at most %s %s\n", last.toasts,
                qPrintable(BenchTable::verdict(toastsMet)), qPrintable(BenchTable::formatKiB(logHigh / 1024)),
                qPrintable(BenchTable::verdict(logMet)));
    // Reported against the GUI thread's rule; not one of the soak's own goals.
    std::printf("longest GUI turn of the stack %.1f ms (rule: 16 ms) %s\n", turnHigh / 1000.0,
                qPrintable(BenchTable::verdict(turnHigh <= 16000)));
    // The failure counts are for the reader; of this line only the work done enters the result.
    std::printf("pins failed %d, recalls failed %d, failed replies in the module's log %d; work done %s\n",
                totals.pinsFailed, totals.recallsFailed, totals.failedReplies,
                qPrintable(BenchTable::verdict(workMet)));
    std::fflush(stdout);
    return rssMet && threadsMet && fdsMet && restartsMet && toastsMet && logMet && workMet;
}
