/*
 * Carries a new list through matching, planning, measuring what is in sight and layout, one stage
 * after the other. The caller starts a fill, calls runTurn until the stage is Finish, then
 * complete and, once the view is placed, thawView. Until layout the shown records are only read;
 * there the new records and heights take their place together. An immediate fill ignores the clock
 * and goes through all stages in one call.
 */
#include "listfill.h"
#include "coinnoteitemwdg.h"
#include "firstsight.h"
#include "shownrecords.h"
#include "shownrowsmodel.h"
#include "turnbudget.h"

#include <QListView>

#include <utility>

ListFill::ListFill(QListView* view, ShownRowsModel* rows)
    : view(view)
    , rows(rows) {}

QList<CoinNoteInfo> ListFill::start(const QList<CoinNoteInfo>& next, bool fillAtOnce,
                                    const QVector<char>& shownEstimates, bool keepNone) {
    // Taken out before the match starts on next, which would overwrite it.
    QList<CoinNoteInfo> bringing = matched.takeIncoming();
    matched.start(next, fillAtOnce, keepNone);
    shownEstimated = shownEstimates;
    estimated.clear();
    heightsChanged = false;
    replaced = QList<CoinNoteInfo>();
    current = Match;
    immediate = fillAtOnce;
    frozen = reshaped = laidOut = false;
    return bringing;
}

void ListFill::runTurn(ShownRecords& shown, const ListMatch::Measure& measure,
                       const std::function<ListMatch::View()>& viewNow) {
    const TurnBudget budget;
    while (current != Finish && !outOfTime(budget)) {
        // An unfinished stage leaves current as it is, so the next turn resumes it where its
        // cursor stopped.
        if (!runStage(shown, measure, viewNow, budget))
            return;
        current = Stage(current + 1);
        if (immediate)
            continue;
        // With time to spare, one turn runs Match, Plan and Sight, the next runs Layout alone, and
        // the caller finds Finish after that.
        if (current == Layout || current == Finish)
            return;
    }
}

bool ListFill::runStage(ShownRecords& shown, const ListMatch::Measure& measure,
                        const std::function<ListMatch::View()>& viewNow, const TurnBudget& budget) {
    switch (current) {
    case Match:
        return matched.advance(shown.records, shown.heights, measure, immediate ? nullptr : &budget);
    case Plan:
        matched.plan(shown.records, viewNow());
        return true;
    case Sight:
        heightsChanged =
            FirstSight::settle(matched, shownEstimated, immediate, matched.heights(), estimated, measure);
        shownEstimated = QVector<char>();
        return true;
    case Layout:
        // On a turn of its own: the view lays the rows out once, with the heights known.
        layOut(shown);
        return true;
    case Finish:
        break;
    }
    return true;
}

bool ListFill::outOfTime(const TurnBudget& budget) const {
    return !immediate && budget.isSpent();
}

// The laidOut check matters: laying out a second time would swap the old heights back in.
void ListFill::complete(ShownRecords& shown) {
    if (!laidOut)
        layOut(shown);
}

void ListFill::thawView() {
    if (frozen)
        view->setUpdatesEnabled(true);
    reshaped = false;
}

bool ListFill::keepsEveryPlace(const ShownRecords& shown, bool& heightsDiffer) const {
    heightsDiffer = false;
    const int n = matched.incoming().size();
    // An empty list over an empty one counts as unchanged, though keepsNone() is true for it.
    // Shown A, B against new B, A has equal counts, but only one record fits the run, so the other
    // is leaving and the answer is no.
    if (matched.keepsNone() || n != shown.records.size() || !matched.leaving().isEmpty())
        return n == 0 && shown.records.isEmpty();
    for (int j = 0; j < n; ++j) {
        if (matched.keptRecordOf(j) != j || !matched.staysInPlace(j))
            return false;
        heightsDiffer = heightsDiffer || matched.height(j) != shown.heights.at(j);
    }
    return true;
}

void ListFill::layOut(ShownRecords& shown) {
    bool heightsDiffer = false;
    if (keepsEveryPlace(shown, heightsDiffer)) {
        // Nothing comes or goes: a refill of the same list repaints only what changed.
        showIncoming(shown);
        refreshKeptRows();
        if (heightsDiffer || heightsChanged)
            view->doItemsLayout();
        return;
    }
    // Frozen until the view is back on its place, on the fill's last turn.
    freezeView();
    reshaped = true;
    rows->reshape([this, &shown]() { showIncoming(shown); });
    view->doItemsLayout();
}

void ListFill::showIncoming(ShownRecords& shown) {
    // Records, heights and tops change together, as they must describe the same list. The swap
    // leaves the old heights in the match, so comparisons of new with shown heights have to come
    // before this.
    replaced = std::exchange(shown.records, matched.incoming());
    shown.heights.swap(matched.heights());
    shown.recountTops();
    laidOut = true;
}

void ListFill::refreshKeptRows() const {
    // Only rows near the viewport carry widgets (the others show their record when they get one): each is
    // found by where the view placed it, which the rows' layout still tells.
    for (QObject* child : view->viewport()->children()) {
        auto* row = qobject_cast<CoinNoteItemWdg*>(child);
        if (!row || row->isHidden())
            continue;
        const QModelIndex at = view->indexAt(row->geometry().center());
        // The index must also lead back to this very widget; another child lying over the row
        // would otherwise be given its record.
        if (at.isValid() && matched.changesContent(at.row()) && view->indexWidget(at) == row)
            row->showRecord(matched.incoming().at(at.row()));
    }
}

void ListFill::freezeView() {
    // An immediate fill is not frozen, and thawView gives updates back only where this took them.
    if (!immediate && !frozen) {
        frozen = true;
        view->setUpdatesEnabled(false);
    }
}
