#include "firstsight.h"

namespace {

int measured(const QList<CoinNoteInfo>& records, QVector<int>& heights, int j,
             const ListMatch::Measure& measure) {
    if (heights.at(j) == 0)
        heights[j] = measure(records.at(j).msg);
    return heights.at(j);
}

// From the end back, as a view following the end shows the list.
void measureLast(const QList<CoinNoteInfo>& records, QVector<int>& heights, int room,
                 const ListMatch::Measure& measure) {
    int covered = 0;
    int beyond = 0;
    for (int j = records.size() - 1; j >= 0 && beyond < FirstSight::rowsBeyondSight; --j) {
        if (covered >= room)
            ++beyond;
        covered += measured(records, heights, j, measure);
    }
}

// From the top record on, down past the viewport's bottom edge.
void measureFrom(const QList<CoinNoteInfo>& records, QVector<int>& heights, int top, int room,
                 const ListMatch::Measure& measure) {
    const int n = records.size();
    for (int j = qMax(0, top - FirstSight::rowsBeyondSight); j < top; ++j)
        measured(records, heights, j, measure);
    int covered = 0;
    int beyond = 0;
    for (int j = top; j < n && beyond < FirstSight::rowsBeyondSight; ++j) {
        if (covered >= room)
            ++beyond;
        covered += measured(records, heights, j, measure);
    }
}

} // namespace

void FirstSight::settle(const ListMatch& match, QVector<int>& heights, QVector<char>& estimated,
                        const ListMatch::Measure& measure) {
    const QList<CoinNoteInfo>& records = match.incoming();
    const int n = records.size();
    estimated.fill(0, n);
    if (n == 0)
        return;
    const ListMatch::View& view = match.plannedView();
    const int room = qMax(view.height, 1);
    if (match.firstAddedAtEnd() >= 0 && match.wasAtEnd())
        measureLast(records, heights, room, measure);
    else if (match.anchorRecord() >= 0)
        measureFrom(records, heights, match.anchorRecord(), room + match.anchorOffset(), measure);
    else
        measureFrom(records, heights, 0, room, measure);

    qint64 sum = 0;
    int known = 0;
    for (int h : qAsConst(heights)) {
        sum += h;
        known += h > 0 ? 1 : 0;
    }
    const int estimate = int(sum / qMax(known, 1));
    for (int j = 0; j < n; ++j) {
        if (heights.at(j) == 0) {
            heights[j] = estimate;
            estimated[j] = 1;
        }
    }
}
