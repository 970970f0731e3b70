#include "listfill.h"
#include "coinnoteitemwdg.h"
#include "coinnotelistitem.h"
#include "firstsight.h"
#include "shownrecords.h"
#include "turnbudget.h"

#include <QListWidget>

#include <utility>

ListFill::ListFill(QListWidget* items)
    : items(items) {}

QList<CoinNoteInfo> ListFill::start(const QList<CoinNoteInfo>& next, bool fillAtOnce,
                                    const QVector<char>& shownEstimates, bool keepNone) {
    QList<CoinNoteInfo> bringing = matched.takeIncoming();
    matched.start(next, fillAtOnce, keepNone);
    shownEstimated = shownEstimates;
    estimated.clear();
    heightsChanged = false;
    replaced = QList<CoinNoteInfo>();
    current = Match;
    cursor = 0;
    immediate = fillAtOnce;
    frozen = itemsChanged = laidOut = false;
    return bringing;
}

void ListFill::runTurn(ShownRecords& shown, const ListMatch::Measure& measure,
                       const std::function<ListMatch::View()>& viewNow) {
    const TurnBudget budget;
    while (current != Finish && !outOfTime(budget)) {
        if (!runStage(shown, measure, viewNow, budget))
            return;
        cursor = 0;
        current = Stage(current + 1);
        if (immediate)
            continue;
        if (current == Remove || current == Layout || current == Finish)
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
        movingItems.fill(nullptr, shown.records.size());
        return true;
    case Sight:
        heightsChanged =
            FirstSight::settle(matched, shownEstimated, immediate, matched.heights(), estimated, measure);
        shownEstimated = QVector<char>();
        return true;
    case Remove:
        return removeLeavingItems(budget);
    case Insert:
        return insertNewItems(budget);
    case Layout:
        // On a turn of its own: the view lays the new items out once, with the heights known.
        showIncoming(shown);
        if (itemsChanged || heightsChanged)
            items->doItemsLayout();
        return true;
    case Finish:
        break;
    }
    return true;
}

bool ListFill::outOfTime(const TurnBudget& budget) const {
    return !immediate && budget.isSpent();
}

void ListFill::complete(ShownRecords& shown) {
    if (laidOut)
        return;
    showIncoming(shown);
    items->doItemsLayout();
}

void ListFill::thawView() {
    if (frozen)
        items->setUpdatesEnabled(true);
}

void ListFill::showIncoming(ShownRecords& shown) {
    replaced = std::exchange(shown.records, matched.incoming());
    shown.heights.swap(matched.heights());
    shown.recountTops();
    laidOut = true;
}

void ListFill::freezeView() {
    // Items change over several turns from here. A refill that changes no item never gets here and repaints
    // nothing.
    itemsChanged = true;
    if (!immediate && !frozen) {
        frozen = true;
        items->setUpdatesEnabled(false);
    }
}

bool ListFill::removeLeavingItems(const TurnBudget& budget) {
    if (matched.keepsNone()) {
        // One reset rather than item by item, which walks the remaining rows each time.
        freezeView();
        items->clear();
        return true;
    }
    const QVector<int>& leaving = matched.leaving();
    if (!leaving.isEmpty())
        freezeView();
    for (; cursor < leaving.size(); ++cursor) {
        if ((cursor & 63) == 63 && outOfTime(budget))
            return false;
        const int i = leaving.at(cursor);
        QListWidgetItem* item = items->takeItem(i);
        if (matched.isKept(i))
            movingItems[i] = item;
        else
            delete item;
    }
    return true;
}

bool ListFill::insertNewItems(const TurnBudget& budget) {
    const int width = CoinNoteItemWdg::contentWidth();
    for (; cursor < matched.incoming().size(); ++cursor) {
        if ((cursor & 63) == 63 && outOfTime(budget))
            return false;
        const int j = cursor;
        const int kept = matched.keptRecordOf(j);
        const QSize size(width, matched.height(j));
        if (kept >= 0 && matched.staysInPlace(kept)) {
            if (matched.changesContent(j) || heightsChanged)
                updateKeptItem(items->item(j), size, matched.incoming().at(j), matched.changesContent(j));
            continue;
        }
        QListWidgetItem* moved = kept >= 0 ? std::exchange(movingItems[kept], nullptr) : nullptr;
        QListWidgetItem* entry = moved ? moved : new CoinNoteListItem();
        CoinNoteListItem::setHeightOf(entry, size.height());
        freezeView();
        items->insertItem(j, entry);
    }
    return true;
}

void ListFill::updateKeptItem(QListWidgetItem* kept, const QSize& size, const CoinNoteInfo& info,
                              bool contentChanged) {
    if (kept->sizeHint() != size) {
        // No signal per item: the fill lays every item out once at its end.
        freezeView();
        CoinNoteListItem::setHeightOf(kept, size.height());
    }
    if (!contentChanged)
        return;
    if (auto* row = qobject_cast<CoinNoteItemWdg*>(items->itemWidget(kept))) {
        freezeView();
        row->showRecord(info);
    }
}
