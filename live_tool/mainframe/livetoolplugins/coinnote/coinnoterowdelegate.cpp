/*
 * Passes released row widgets and height questions to the list, leaving them to the base class
 * after detach() or when the list gives no usable answer.
 */
#include "coinnoterowdelegate.h"
#include "coinnoteitemwdg.h"
#include "coinnotelist.h"

CoinNoteRowDelegate::CoinNoteRowDelegate(CoinNoteList* list)
    : QStyledItemDelegate(list)
    , list(list) {}

void CoinNoteRowDelegate::detach() {
    list = nullptr;
}

void CoinNoteRowDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // A true return means the list kept the widget, so it must not be destroyed here.
    if (list && list->recycle(editor))
        return;
    QStyledItemDelegate::destroyEditor(editor, index);
}

QSize CoinNoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int height = list ? list->rowHeight(index.row()) : -1;
    if (height > 0)
        return QSize(CoinNoteItemWdg::contentWidth(), height);
    return QStyledItemDelegate::sizeHint(option, index);
}
