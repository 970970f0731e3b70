#include "currentrecord.h"
#include "keptplaces.h"

#include <QListWidget>

void CurrentRecord::remember(const QListWidget* list) {
    before = list->currentItem() ? list->currentRow() : -1;
}

int CurrentRecord::placeAfter(const KeptPlaces& places) const {
    return before < 0 ? -1 : places.successorOf(before);
}

bool CurrentRecord::wentIn(const KeptPlaces& places) const {
    return before >= 0 && places.placeOf(before) < 0;
}
