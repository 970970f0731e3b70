#include "currentrecord.h"
#include "keptplaces.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

void CurrentRecord::remember(const QAbstractItemView* list) {
    const QModelIndex current = list->currentIndex();
    before = current.isValid() ? current.row() : -1;
    selected = current.isValid() && list->selectionModel()->isSelected(current);
}

int CurrentRecord::placeAfter(const KeptPlaces& places) const {
    return before < 0 ? -1 : places.successorOf(before);
}

bool CurrentRecord::wentIn(const KeptPlaces& places) const {
    return before >= 0 && places.placeOf(before) < 0;
}
