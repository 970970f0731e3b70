#pragma once

#include "coinnoteinfo.h"

#include <QList>
#include <QVector>

// What the list shows: the records, one per row, each row's height and its top in the content, so that the
// row at a height follows from the heights without asking the view, whose layout may still be pending.
struct ShownRecords {
    QList<CoinNoteInfo> records;
    QVector<int> heights;
    // Each row's top, and the content's height last.
    QVector<int> tops;
    // Counts the recounts: a changed revision tells that some height may have changed.
    quint64 revision = 0;

    // The tops, from the heights.
    void recountTops();
    // The last row whose top is at or above y (0 when there is none).
    int recordAtY(int y) const;
};
