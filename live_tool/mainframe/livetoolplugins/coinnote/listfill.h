#pragma once

#include "coinnoteinfo.h"
#include "listmatch.h"

#include <QList>
#include <QVector>

#include <functional>

class QListView;
class ShownRowsModel;
class TurnBudget;
struct ShownRecords;

// One fill of the list in progress: the match of a new list against the shown one, stage by stage, each stage
// resumable within a turn's budget, then the new records shown at once. Rows come or go, or move: one reset
// of the rows, the view frozen until it is put back where it was. Only contents or heights change: the rows
// stay, and those with widgets show the new records. Kept from one fill to the next with its tables' memory.
class ListFill {
public:
    enum Stage { Match, Plan, Sight, Layout, Finish };

    ListFill(QListView* view, ShownRowsModel* rows);

    // Starts on next; fillAtOnce: within the call, whatever the clock says, every record measured. Else only
    // what the view shows first is measured, the rest estimated (see estimatedFlags). shownEstimates: 1 for
    // each shown record whose height is an estimate. keepNone: as ListMatch's. The list it was bringing, if
    // any, is handed back.
    QList<CoinNoteInfo> start(const QList<CoinNoteInfo>& next, bool fillAtOnce,
                              const QVector<char>& shownEstimates, bool keepNone = false);
    Stage stage() const { return current; }
    // The rows were reset to the new records and the view is not put back yet: what it shows is no place
    // to read or mark.
    bool awaitsPlacing() const { return reshaped; }

    // Runs the stages while the turn's budget lasts (a short list: all of them). The rows are laid out on a
    // turn of their own. viewNow tells where the view is when the plan is made.
    void runTurn(ShownRecords& shown, const ListMatch::Measure& measure,
                 const std::function<ListMatch::View()>& viewNow);
    // At the end: makes the new list the shown one, if no turn did.
    void complete(ShownRecords& shown);
    // Gives the view its updates back, once it is placed.
    void thawView();

    const ListMatch& match() const { return matched; }
    // The list shown before, from the turn the new one takes its place until the fill's end.
    QList<CoinNoteInfo>& replacedList() { return replaced; }
    // Per new record, 1 where its height is an estimate; handed over by swapping.
    QVector<char>& estimatedFlags() { return estimated; }
    // Lets go of the new list, which the shown one holds now.
    void release() { matched.takeIncoming(); }

private:
    bool runStage(ShownRecords& shown, const ListMatch::Measure& measure,
                  const std::function<ListMatch::View()>& viewNow, const TurnBudget& budget);
    bool outOfTime(const TurnBudget& budget) const;
    // Whether every new record keeps the shown record at its own index; heightsDiffer tells whether any
    // height changes then.
    bool keepsEveryPlace(const ShownRecords& shown, bool& heightsDiffer) const;
    void layOut(ShownRecords& shown);
    void showIncoming(ShownRecords& shown);
    // The rows kept in place whose record changed show the new one.
    void refreshKeptRows() const;
    void freezeView();

    QListView* view = nullptr;
    ShownRowsModel* rows = nullptr;
    ListMatch matched;
    QList<CoinNoteInfo> replaced;
    Stage current = Match;
    QVector<char> shownEstimated;
    QVector<char> estimated;
    // A kept record's estimate was measured: the rows need laying out even where none changed.
    bool heightsChanged = false;
    bool immediate = false;
    bool frozen = false;
    bool reshaped = false;
    bool laidOut = false;
};
