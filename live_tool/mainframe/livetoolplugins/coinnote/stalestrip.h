#pragma once

#include <QList>
#include <QObject>

class QEvent;
class QLabel;
class QRect;
class QWidget;

// The stale list's strip (its retry button), out of the window's layout: showing or hiding it moves no row.
// It sits in the header's free corner, under the switch and just above the pages, so it covers no row (a
// payer's name or coins) either; where the header's texts leave no room there (a long translation, large
// counts), it lies over the pages' top edge, centred between the rows' delete buttons. Kept in place as the
// pages move or resize.
class StaleStrip : public QObject {
public:
    // `strip` is taken out of the layout it is in and laid just above `under`, its right edge on
    // `alignRight`'s, clear of the texts of `keepClear`.
    StaleStrip(QWidget* strip, QWidget* under, QWidget* alignRight, QList<QLabel*> keepClear,
               QObject* parent);

    void setShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    bool isClearOfTexts(const QRect& rect) const;

    QWidget* strip = nullptr;
    QWidget* under = nullptr;
    QWidget* alignRight = nullptr;
    QList<QLabel*> keepClear;
};
