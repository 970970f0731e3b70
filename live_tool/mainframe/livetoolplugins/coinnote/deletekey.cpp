#include "deletekey.h"

#include <QAbstractItemView>
#include <QRect>

void DeleteKey::press(QAbstractItemView* list, const std::function<void(int)>& requestDelete) {
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return;
    if (isInSight(list->visualRect(current), list->viewport()->rect()))
        requestDelete(current.row());
    else
        list->scrollTo(current, QAbstractItemView::PositionAtTop);
}

bool DeleteKey::isInSight(const QRect& row, const QRect& viewport) {
    if (row.isEmpty())
        return false;
    if (row.height() > viewport.height())
        return row.top() >= viewport.top() && row.top() < viewport.bottom();
    return viewport.contains(row);
}
