#pragma once

class QFrame;
class QRect;
class QWidget;

// The frame round the keyboard's current row while the list has the focus, or, while that row is out of
// sight, a bar along the viewport's top or bottom edge on the side where it is; made when the keyboard
// first reaches the list, so a window that is never focused makes none.
class CurrentRowMark {
public:
    explicit CurrentRowMark(QWidget* viewport);

    // Round the item's rectangle when that is in view, else on the edge towards it.
    void placeAt(const QRect& item);
    void hide();
    // Over the rows again, after a row was put in.
    void raise();

    // The edge bar's height, in pixels.
    static constexpr int edgeHeight = 4;

private:
    void make();

    QWidget* viewport = nullptr;
    QFrame* frame = nullptr;
    QFrame* edge = nullptr;
};
