#include "deletekey.h"

#include <QListWidget>
#include <QRect>

void DeleteKey::press(QListWidget* list, const std::function<void(int)>& requestDelete) {
    QListWidgetItem* current = list->currentItem();
    if (!current)
        return;
    if (isInSight(list->visualItemRect(current), list->viewport()->rect()))
        requestDelete(list->currentRow());
    else
        list->scrollToItem(current, QAbstractItemView::PositionAtTop);
}

bool DeleteKey::isInSight(const QRect& row, const QRect& viewport) {
    if (row.isEmpty())
        return false;
    if (row.height() > viewport.height())
        return row.top() >= viewport.top() && row.top() < viewport.bottom();
    return viewport.contains(row);
}
