#pragma once

class KeptPlaces;
class QListWidget;

// The keyboard's current row, kept by its record across a fill: the view's own current index follows items
// taken out and put back by index, so a moved or removed record would leave another one current.
class CurrentRecord {
public:
    // Notes the current row while the items still are the shown records'.
    void remember(const QListWidget* list);
    // The row to make current after the fill: the same record where it went, or where its row now stands
    // when it went; -1 when there was none.
    int placeAfter(const KeptPlaces& places) const;
    // Whether the record noted went in the fill.
    bool wentIn(const KeptPlaces& places) const;
    void forget() { before = -1; }

private:
    int before = -1;
};
