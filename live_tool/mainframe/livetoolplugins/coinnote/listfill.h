#pragma once

#include "coinnoteinfo.h"
#include "listmatch.h"

#include <QList>
#include <QVector>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QSize;
class TurnBudget;
struct ShownRecords;

// One fill of the list in progress: the match of a new list against the shown one, then the items it takes
// out, puts in, moves and updates, stage by stage, each stage resumable within a turn's budget. The old
// picture stays until all items are in and laid out. Kept from one fill to the next with its tables' memory.
class ListFill {
public:
    enum Stage { Match, Plan, Sight, Remove, Insert, Layout, Finish };

    explicit ListFill(QListWidget* items);

    // Starts on next; fillAtOnce: within the call, whatever the clock says, every record measured. Else only
    // what the view shows first is measured, the rest estimated (see estimatedFlags). shownEstimates: 1 for
    // each shown record whose height is an estimate. keepNone: as ListMatch's. The list it was bringing, if
    // any, is handed back.
    QList<CoinNoteInfo> start(const QList<CoinNoteInfo>& next, bool fillAtOnce,
                              const QVector<char>& shownEstimates, bool keepNone = false);
    Stage stage() const { return current; }
    // Taking items out and putting them in: the items match no list meanwhile.
    bool changesItems() const { return current == Remove || current == Insert; }

    // Runs the stages while the turn's budget lasts (a short list: all of them). Items go in on a turn of
    // their own, and are laid out on another: back to back they would stall twice as long. viewNow tells
    // where the view is when the plan is made.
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
    void showIncoming(ShownRecords& shown);
    void freezeView();
    bool removeLeavingItems(const TurnBudget& budget);
    bool insertNewItems(const TurnBudget& budget);
    void updateKeptItem(QListWidgetItem* kept, const QSize& size, const CoinNoteInfo& info,
                        bool contentChanged);

    QListWidget* items = nullptr;
    ListMatch matched;
    QList<CoinNoteInfo> replaced;
    Stage current = Match;
    int cursor = 0;
    // Per shown record that moves: its item, taken out to be put back elsewhere.
    QVector<QListWidgetItem*> movingItems;
    QVector<char> shownEstimated;
    QVector<char> estimated;
    // A kept record's estimate was measured: the items need laying out even where none changed.
    bool heightsChanged = false;
    bool immediate = false;
    bool frozen = false;
    bool itemsChanged = false;
    bool laidOut = false;
};
