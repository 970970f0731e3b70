#pragma once

class QFrame;
class QRect;
class QWidget;

// The frame round the keyboard's current row while the list has the focus; made when the keyboard first
// reaches the list, so a window that is never focused makes none.
class CurrentRowMark {
public:
    explicit CurrentRowMark(QWidget* viewport);

    // Round the item's rectangle, shown when that is in view.
    void placeAt(const QRect& item);
    void hide();
    // Over the rows again, after a row was put in.
    void raise();

private:
    QWidget* viewport = nullptr;
    QFrame* frame = nullptr;
};
