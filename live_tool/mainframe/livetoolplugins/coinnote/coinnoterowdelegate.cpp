#include "coinnoterowdelegate.h"
#include "coinnotelist.h"

CoinNoteRowDelegate::CoinNoteRowDelegate(CoinNoteList* list)
    : QStyledItemDelegate(list)
    , list(list) {}

void CoinNoteRowDelegate::detach() {
    list = nullptr;
}

void CoinNoteRowDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (list && list->recycle(editor))
        return;
    QStyledItemDelegate::destroyEditor(editor, index);
}
