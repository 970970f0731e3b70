#pragma once

#include <QAccessibleWidget>

class KxToolTip;

// What a screen reader is told of the toast: an alert named by its text. As a label it would be ignored: a
// screen reader speaks the alert events of alerts and notifications, never of labels, and the toast never has
// the focus that would make it read otherwise.
class KxToolTipAccessible : public QAccessibleWidget {
public:
    explicit KxToolTipAccessible(KxToolTip* toast);

    // Makes the toast known to Qt's accessibility; once is enough, more is harmless.
    static void install();

    QString text(QAccessible::Text t) const override;
};
