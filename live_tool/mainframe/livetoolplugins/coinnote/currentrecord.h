#pragma once

class KeptPlaces;
class QAbstractItemView;

// The keyboard's current row, kept by its record across a fill: the view's own current index stays on an
// index (or is lost with a reset of the rows), so a moved or removed record would leave another one current.
class CurrentRecord {
public:
    // Notes the current row, and whether it is selected, while the rows still are the shown records'.
    void remember(const QAbstractItemView* list);
    // The row to make current after the fill: the same record where it went, or where its row now stands
    // when it went; -1 when there was none.
    int placeAfter(const KeptPlaces& places) const;
    // Whether the record noted went in the fill.
    bool wentIn(const KeptPlaces& places) const;
    // Whether the row noted was selected: a reset of the rows forgets it.
    bool wasSelected() const { return selected; }
    void forget() {
        before = -1;
        selected = false;
    }

private:
    int before = -1;
    bool selected = false;
};
