#pragma once

#include <QtGlobal>

// Whether the view's layout of the rows still holds. One row under the other, never wrapped, the layout
// follows only the rows' heights (a revision of the shown records' own, counted again each time one
// changes) and their number, not the viewport's width. A row widget put in place, or the scroll bar coming
// or going, has the view lay every row out again: at 100 000 rows that is milliseconds each time for a
// layout that comes out the same.
class LayoutStamp {
public:
    struct Key {
        quint64 heights = 0;
        int rows = 0;
    };

    bool holds(const Key& now) const;
    void laidOut(const Key& now);
    // The view's layout was dropped (a reset of the rows).
    void forget() { valid = false; }

private:
    Key last;
    bool valid = false;
};
