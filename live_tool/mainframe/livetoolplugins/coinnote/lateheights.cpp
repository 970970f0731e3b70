/*
 * Measures estimated heights in two steps: heights that differ from the shown ones are queued,
 * then a flush writes them to the shown records and passes their indexes to the apply hook. Timer
 * slices and direct range requests share the flags, the count and the queue, so whichever reaches
 * a record first clears its flag and the other skips it. The slices end when nothing is left or
 * mayRun refuses; take() or resume() starts them again.
 */
#include "lateheights.h"
#include "shownrecords.h"
#include "turnbudget.h"

#include <QTimer>

#include <utility>

LateHeights::LateHeights(ShownRecords& shown, Hooks hooks)
    : shown(shown)
    , hooks(std::move(hooks)) {}

void LateHeights::take(QVector<char>& estimatedFlags) {
    estimated.swap(estimatedFlags);
    left = 0;
    for (char flag : qAsConst(estimated))
        left += flag ? 1 : 0;
    cursor = 0;
    measured.clear();
    // A timer still waiting for the previous records finds another generation and returns, without
    // clearing scheduled for the new one.
    ++generation;
    scheduled = false;
    sinceApplied.start();
    schedule();
}

void LateHeights::resume() {
    schedule();
}

bool LateHeights::measureOne(int index) {
    if (!isPending(index) || index >= shown.records.size())
        return false;
    estimated[index] = 0;
    --left;
    const int height = hooks.measure(shown.records.at(index).msg);
    if (height == shown.heights.at(index))
        return false;
    measured.append(qMakePair(index, height));
    return true;
}

bool LateHeights::measureRange(int first, int last) {
    if (left == 0 || !hooks.mayRun())
        return false;
    bool any = false;
    // measureOne stands before any: the other way round, the first changed height would skip the
    // rest of the range.
    for (int i = qMax(0, first); i <= last && i < estimated.size(); ++i)
        any = measureOne(i) || any;
    // The last estimates may prove right while earlier slices left heights queued; with nothing
    // left to measure, those are applied now.
    if (any || (!measured.isEmpty() && left == 0))
        flush();
    return any;
}

void LateHeights::flush() {
    if (measured.isEmpty())
        return;
    changed.clear();
    for (const auto& entry : qAsConst(measured)) {
        shown.heights[entry.first] = entry.second;
        changed.append(entry.first);
    }
    measured.clear();
    sinceApplied.start();
    hooks.apply(changed);
}

void LateHeights::schedule() {
    if (scheduled || (left == 0 && measured.isEmpty()))
        return;
    scheduled = true;
    const quint64 current = generation;
    QTimer::singleShot(0, this, [this, current]() {
        if (current != generation)
            return;
        // Cleared before the slice, which can then schedule the next one, as resume() can after a
        // refusal.
        scheduled = false;
        runSlice();
    });
}

void LateHeights::runSlice() {
    if (!hooks.mayRun())
        return; // resumed when the fill ends
    // Applying lays the whole list out again: on a turn of its own, and not every turn.
    if (!measured.isEmpty() && (left == 0 || sinceApplied.elapsed() >= applyEveryMs)) {
        flush();
        schedule();
        return;
    }
    const TurnBudget budget;
    for (; cursor < estimated.size() && left > 0 && !budget.isSpent(); ++cursor)
        measureOne(cursor);
    schedule();
}
