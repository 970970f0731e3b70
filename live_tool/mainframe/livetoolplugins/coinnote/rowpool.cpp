#include "rowpool.h"
#include "coinnoteitemwdg.h"

#include <QTimer>

#include <utility>

RowPool::RowPool(MakeRow makeRow)
    : makeRow(std::move(makeRow)) {}

CoinNoteItemWdg* RowPool::take(const CoinNoteInfo& info) {
    if (spareRows.isEmpty())
        return makeRow();
    // The recent ones are the likeliest to be wanted back.
    int at = 0;
    for (int i = spareRows.size() - 1; i >= 0; --i) {
        if (spareRows.at(i)->showsItemData(info)) {
            at = i;
            break;
        }
    }
    return spareRows.takeAt(at);
}

bool RowPool::holds(const CoinNoteInfo& info) const {
    for (const CoinNoteItemWdg* row : spareRows) {
        if (row->showsItemData(info))
            return true;
    }
    return false;
}

void RowPool::keep(CoinNoteItemWdg* row) {
    // A jump lets go of its rows before it takes the new ones: they are all kept for it, the rest go on an
    // idle turn.
    if (spareRows.contains(row))
        return;
    if (spareRows.size() < pooledRows + rowsInUse)
        spareRows.append(row);
    else
        row->deleteLater();
}

void RowPool::setRowsInUse(int rows) {
    rowsInUse = rows;
    if (rows > 0 && !topUpScheduled && spareRows.size() != pooledRows) {
        topUpScheduled = true;
        QTimer::singleShot(0, this, [this]() { topUp(); });
    }
}

void RowPool::topUp() {
    topUpScheduled = false;
    // What a jump to fewer rows left over goes now, the rows pooled longest ago first.
    while (spareRows.size() > pooledRows)
        spareRows.takeFirst()->deleteLater();
    if (rowsInUse == 0 || spareRows.size() >= pooledRows)
        return;
    // One a turn: making a row from its form takes about a millisecond.
    spareRows.append(makeRow());
    if (spareRows.size() < pooledRows) {
        topUpScheduled = true;
        QTimer::singleShot(0, this, [this]() { topUp(); });
    }
}
