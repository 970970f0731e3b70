#pragma once

#include "coinnoteinfo.h"
#include "idtable.h"

#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <utility>

class TurnBudget;

// How a new list of records maps onto the shown one, worked out in resumable slices: which shown record each
// new one keeps (and whether its content changed) and its height, which kept records stay in place (the
// longest run already in the new order) and which move, which shown ones go, and where the view's top
// record and the first counted new message are in the new list.
class ListMatch {
public:
    // The height a record with this message takes, for the records that keep none.
    using Measure = std::function<int(const QString& msg)>;

    // Where the view is on the shown list when the plan is made.
    struct View {
        // The shown record at the view's top and how far into it; -1 when the view is at the very top.
        int topRecord = -1;
        int topOffset = 0;
        bool atEnd = false;
        // The first shown record counted as new on the button; -1 for none.
        int firstCounted = -1;
        // The viewport's height, for what will be in sight.
        int height = 0;
    };

    // Starts matching the list next; the tables keep their memory. measureAll false: the new records that
    // keep no height are left at 0, to be measured by the caller. keepNone: the new list takes no shown
    // record's place (a new search or order shows other rows), so nothing is looked up.
    void start(const QList<CoinNoteInfo>& list, bool measureAll = true, bool keepNone = false);
    // Works on the match until each new record's match and height are known (true) or the budget is spent
    // (false: call again with the same shown list). No budget: to the end.
    bool advance(const QList<CoinNoteInfo>& shown, const QVector<int>& shownHeights, const Measure& measure,
                 const TurnBudget* budget);
    // From the known match and where the view is: what stays, what goes, and where the view goes.
    void plan(const QList<CoinNoteInfo>& shown, const View& view);

    const QList<CoinNoteInfo>& incoming() const { return next; }
    // The shown record that new record j keeps, or -1; and whether its content differs.
    int keptRecordOf(int j) const { return keptRecord.at(j); }
    bool changesContent(int j) const { return contentChanged.at(j) != 0; }
    // Whether shown record i is kept by some new record, and whether it stays where it is.
    bool isKept(int i) const { return ids.isMatched(i); }
    bool staysInPlace(int i) const { return inPlace.at(i) != 0; }
    // None of the shown records stays in place.
    bool keepsNone() const { return runEnds.isEmpty(); }
    // The shown records that do not stay in place, last first.
    const QVector<int>& leaving() const { return leavingLastFirst; }
    // Each new record's height; handed over by swapping.
    QVector<int>& heights() { return heightOfNew; }
    int height(int j) const { return heightOfNew.at(j); }

    // The view the plan was made for.
    const View& plannedView() const { return planned; }
    // The new record to put at the view's top and how far into it, or -1 to leave the view.
    int anchorRecord() const { return anchor; }
    int anchorOffset() const { return offsetIntoAnchor; }
    bool wasAtEnd() const { return viewWasAtEnd; }
    // The first new record added after every kept one, when some were kept; -1 for none.
    int firstAddedAtEnd() const { return addedAtEnd; }
    // Where the first counted new message (or the first kept record after it) went; -1 for none.
    int firstCountedNow() const { return firstCountedAt; }
    // Hands the incoming list over, leaving none.
    QList<CoinNoteInfo> takeIncoming() { return std::exchange(next, QList<CoinNoteInfo>()); }

private:
    enum Stage { Indexing, Matching, Measuring, FindingRuns, Known };

    bool indexShown(const QList<CoinNoteInfo>& shown, const TurnBudget* budget);
    bool matchNew(const QList<CoinNoteInfo>& shown, const QVector<int>& shownHeights,
                  const TurnBudget* budget);
    bool measureNew(const Measure& measure, const TurnBudget* budget);
    bool findRuns(const TurnBudget* budget);
    void findAnchor(const QList<CoinNoteInfo>& shown, const View& view);
    void findNewPlaces(int shownCount, const View& view);

    QList<CoinNoteInfo> next;
    bool matchesNone = false;
    Stage stage = Indexing;
    bool measuresAll = true;
    View planned;
    int cursor = 0;
    IdTable ids;

    // Per new record.
    QVector<int> keptRecord;
    QVector<char> contentChanged;
    QVector<int> heightOfNew;
    QVector<int> previousInRun;
    // Per run length, the new record ending the best run of that length found so far.
    QVector<int> runEnds;

    // Per shown record.
    QVector<char> inPlace;
    QVector<int> newPlaceOf;
    QVector<int> leavingLastFirst;

    int anchor = -1;
    int offsetIntoAnchor = 0;
    bool viewWasAtEnd = false;
    int addedAtEnd = -1;
    int firstCountedAt = -1;
};
