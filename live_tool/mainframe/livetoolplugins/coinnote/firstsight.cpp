#include "firstsight.h"

namespace {

// One settling: the new records, their heights and which of them are estimates.
struct Settling {
    const QList<CoinNoteInfo>& records;
    QVector<int>& heights;
    QVector<char>& estimated;
    const ListMatch::Measure& measure;
    bool carriedChanged = false;

    int measured(int j) {
        if (heights.at(j) == 0 || estimated.at(j)) {
            const int height = measure(records.at(j).msg);
            carriedChanged = carriedChanged || (estimated.at(j) && height != heights.at(j));
            heights[j] = height;
            estimated[j] = 0;
        }
        return heights.at(j);
    }
};

// From the end back, as a view following the end shows the list.
void measureLast(Settling& s, int room) {
    int covered = 0;
    int beyond = 0;
    for (int j = s.records.size() - 1; j >= 0 && beyond < FirstSight::rowsBeyondSight; --j) {
        if (covered >= room)
            ++beyond;
        covered += s.measured(j);
    }
}

// From the top record on, down past the viewport's bottom edge.
void measureFrom(Settling& s, int top, int room) {
    const int n = s.records.size();
    for (int j = qMax(0, top - FirstSight::rowsBeyondSight); j < top; ++j)
        s.measured(j);
    int covered = 0;
    int beyond = 0;
    for (int j = top; j < n && beyond < FirstSight::rowsBeyondSight; ++j) {
        if (covered >= room)
            ++beyond;
        covered += s.measured(j);
    }
}

// Kept records whose height is an estimate stay estimates, with the value they had.
void carryOver(const ListMatch& match, const QVector<char>& shownEstimates, QVector<char>& estimated,
               const QVector<int>& heights) {
    for (int j = 0; j < estimated.size(); ++j) {
        const int kept = match.keptRecordOf(j);
        if (kept >= 0 && kept < shownEstimates.size() && shownEstimates.at(kept) && heights.at(j) != 0)
            estimated[j] = 1;
    }
}

// The mean of the heights measured, for the records not measured yet.
void estimateRest(QVector<int>& heights, QVector<char>& estimated) {
    qint64 sum = 0;
    int known = 0;
    for (int j = 0; j < heights.size(); ++j) {
        if (heights.at(j) > 0 && !estimated.at(j)) {
            sum += heights.at(j);
            ++known;
        }
    }
    const int estimate = int(sum / qMax(known, 1));
    for (int j = 0; j < heights.size(); ++j) {
        if (heights.at(j) == 0) {
            heights[j] = estimate;
            estimated[j] = 1;
        }
    }
}

} // namespace

bool FirstSight::settle(const ListMatch& match, const QVector<char>& shownEstimates, bool measureAll,
                        QVector<int>& heights, QVector<char>& estimated, const ListMatch::Measure& measure) {
    const QList<CoinNoteInfo>& records = match.incoming();
    const int n = records.size();
    estimated.fill(0, n);
    carryOver(match, shownEstimates, estimated, heights);
    Settling s{records, heights, estimated, measure};
    if (measureAll) {
        for (int j = 0; j < n; ++j)
            s.measured(j);
        return s.carriedChanged;
    }
    const ListMatch::View& view = match.plannedView();
    const int room = qMax(view.height, 1);
    if (match.firstAddedAtEnd() >= 0 && match.wasAtEnd())
        measureLast(s, room);
    else if (match.anchorRecord() >= 0)
        measureFrom(s, match.anchorRecord(), room + match.anchorOffset());
    else
        measureFrom(s, 0, room);
    estimateRest(heights, estimated);
    return s.carriedChanged;
}
