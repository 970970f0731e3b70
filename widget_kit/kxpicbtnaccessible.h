#pragma once

#include <QAccessibleWidget>

class KxPicBtn;

// What a screen reader is told of a picture button, and what its actions do: a press (or, for a checkable
// one, a toggle) is a click, as with the mouse or Space. Qt's own button interface toggles a checkable
// button without a click, which the switch would show but never ask the server for.
class KxPicBtnAccessible : public QAccessibleWidget {
public:
    explicit KxPicBtnAccessible(KxPicBtn* button);

    // Makes picture buttons known to Qt's accessibility; once is enough, more is harmless.
    static void install();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    KxPicBtn* button() const;
};
