#pragma once

#include <QObject>

class QEvent;
class QWidget;

// The stale list's strip (its retry button) over the top edge of the pages below the header, out of the
// window's layout: showing or hiding it moves no row. Narrow and centred, so the rows' delete buttons at the
// right stay clear of it; kept in place when the pages move or resize.
class StaleStrip : public QObject {
public:
    // `strip` is taken out of the layout it is in and laid over `under`'s top edge.
    StaleStrip(QWidget* strip, QWidget* under, QObject* parent);

    void setShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* strip = nullptr;
    QWidget* under = nullptr;
};
