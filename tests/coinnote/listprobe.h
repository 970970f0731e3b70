#pragma once

#include "coinnoteinfo.h"
#include "coinnoteitemwdg.h"

#include "coinnotelist.h"
#include <QList>
#include <QPair>
#include <QRect>

// What the list shows, read as the streamer sees it: shared by the list's and the window's tests.

// A record with what a row shows; the rest stays empty.
inline CoinNoteInfo record(const QString& id, const QString& name, const QString& msg, int coins) {
    CoinNoteInfo info;
    info.msgId = id;
    info.userName = name;
    info.msg = msg;
    info.coins = coins;
    return info;
}

// The row widget of the list's item at index, null while it has none.
inline CoinNoteItemWdg* rowOf(const CoinNoteList* list, int index) {
    return qobject_cast<CoinNoteItemWdg*>(list->indexWidget(list->model()->index(index, 0)));
}

// The items the viewport shows, each with the row it carries (null where it has none).
inline QList<QPair<int, CoinNoteItemWdg*>> visibleItemsOf(const CoinNoteList* list) {
    QList<QPair<int, CoinNoteItemWdg*>> shown;
    const QRect view = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i)
        if (list->visualRect(list->model()->index(i, 0)).intersects(view))
            shown.append({i, rowOf(list, i)});
    return shown;
}

// The rows the streamer could see or reach with a small scroll: the row widgets under root not put aside.
inline int liveRowsUnder(const QWidget* root) {
    int n = 0;
    for (CoinNoteItemWdg* r : root->findChildren<CoinNoteItemWdg*>())
        n += r->isHidden() ? 0 : 1;
    return n;
}
