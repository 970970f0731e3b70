#pragma once

#include "coinnoteinfo.h"

#include <QObject>
#include <QVector>

#include <functional>

class CoinNoteItemWdg;

// Row widgets kept for reuse as the list scrolls: about a screen beyond the ones in use, made one per idle
// turn, so a jump finds its rows made and a jump back finds the rows it left still filled.
class RowPool : public QObject {
    Q_OBJECT

public:
    using MakeRow = std::function<CoinNoteItemWdg*()>;
    explicit RowPool(MakeRow makeRow);

    // A row for info: the pooled one that showed it last, else the one pooled longest ago, else a new one.
    CoinNoteItemWdg* take(const CoinNoteInfo& info);
    // Whether a pooled row showed info last.
    bool holds(const CoinNoteInfo& info) const;
    // Keeps a row the view let go of, while there is room for it; else it goes.
    void keep(CoinNoteItemWdg* row);
    // How many rows the view uses now; while it uses any, the pool is topped up on idle turns.
    void setRowsInUse(int rows);

    // Row widgets kept beyond the ones in use.
    static constexpr int pooledRows = 12;

private:
    void topUp();

    MakeRow makeRow;
    QVector<CoinNoteItemWdg*> spareRows;
    int rowsInUse = 0;
    bool topUpScheduled = false;
};
