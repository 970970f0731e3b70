/*
 * Gives an item's size hint from its height number; while that is 0, nothing has been set and the
 * base class answers.
 */
#include "coinnotelistitem.h"
#include "coinnoteitemwdg.h"

#include <QSize>

QVariant CoinNoteListItem::data(int role) const {
    if (role == Qt::SizeHintRole && height > 0)
        return QSize(CoinNoteItemWdg::contentWidth(), height);
    return QListWidgetItem::data(role);
}

void CoinNoteListItem::setHeightOf(QListWidgetItem* item, int height) {
    // Plain items have no such field and take an ordinary size hint.
    if (auto* own = dynamic_cast<CoinNoteListItem*>(item))
        own->height = height;
    else
        item->setSizeHint(QSize(CoinNoteItemWdg::contentWidth(), height));
}
