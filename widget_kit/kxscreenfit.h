#pragma once

#include <QRect>

class QWidget;

// Keeps windows on their screen: small screens and large scale factors leave less room than a window of
// fixed size was made for.
class KxScreenFit {
public:
    // Places the window inside the available area of its screen and, where it is taller than that area,
    // makes it as tall as the area (its layout shrinks what can shrink); its width stays. Call it as the
    // window shows: the height it had at the first call is the one it goes back to on a larger screen.
    static void fitWindow(QWidget* window);

    // The rectangle moved, no further than it must, to lie inside the area; one larger than the area keeps
    // its top left corner in it.
    static QRect moveInside(const QRect& wanted, const QRect& area);

    // The available area of the screen that holds the point, else of the widget's screen; null without one.
    static QRect availableAreaAt(const QPoint& globalPoint, const QWidget* widget);
};
