#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

struct ShownRecords;

// The shown records whose heights are still estimates, measured after the list shows: those coming into
// sight at once, the rest in slices on idle turns. New heights are written to the shown records in batches,
// each handed to the list to lay out again, so the scroll bar grows right while the view stays where it is.
class LateHeights : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<int(const QString& msg)> measure;
        // Whether the shown records may be measured now (not while a fill is bringing others).
        std::function<bool()> mayRun;
        // The heights of these records changed; the tops are not counted again yet.
        std::function<void(const QVector<int>& changed)> apply;
    };

    LateHeights(ShownRecords& shown, Hooks hooks);

    // Takes the flags of the records just shown (1: an estimate) and starts measuring them.
    void take(QVector<char>& estimatedFlags);
    // Starts the slices again after a pause (a fill ended without new flags).
    void resume();
    bool isPending(int index) const { return index < estimated.size() && estimated.at(index) != 0; }
    // Estimates still shown: not measured yet, or measured and not applied yet.
    int pendingCount() const { return left + measured.size(); }
    // Per shown record, 1 where its height is an estimate: a refill carries them over to the records kept.
    const QVector<char>& flags() const { return estimated; }
    // Applies what was measured and not applied yet: before a fill matches the shown records, which must
    // then hold every height measured.
    void applyNow() { flush(); }
    // Measures the estimates among [first, last] and applies them at once; true when a height changed.
    bool measureRange(int first, int last);

    // New heights are applied at most this often while the slices go on.
    static constexpr int applyEveryMs = 120;

private:
    bool measureOne(int index);
    void flush();
    void schedule();
    void runSlice();

    ShownRecords& shown;
    Hooks hooks;
    QVector<char> estimated;
    int left = 0;
    int cursor = 0;
    // Measured, not applied yet: (record, height).
    QVector<QPair<int, int>> measured;
    QVector<int> changed;
    QElapsedTimer sinceApplied;
    bool scheduled = false;
    quint64 generation = 0;
};
