#pragma once

#include <QObject>

class QEvent;
class QWidget;

// The stale list's strip (its retry button), out of the window's layout: showing or hiding it moves no row.
// It sits in the header's free corner, under the switch and just above the pages, so it covers no row (a
// payer's name or coins) either; kept in place when the pages move or resize.
class StaleStrip : public QObject {
public:
    // `strip` is taken out of the layout it is in and laid just above `under`, its right edge on
    // `alignRight`'s.
    StaleStrip(QWidget* strip, QWidget* under, QWidget* alignRight, QObject* parent);

    void setShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* strip = nullptr;
    QWidget* under = nullptr;
    QWidget* alignRight = nullptr;
};
