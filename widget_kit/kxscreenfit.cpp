/*
 * Fits a window to its screen in two steps: the height is capped first, then the resulting
 * rectangle is shifted into the available area. The only state kept between calls is a dynamic
 * property on the window itself, so each window remembers its own height.
 */
#include "kxscreenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace {
// Where a window keeps the height it was made with.
const char* const naturalHeightProperty = "kxNaturalHeight";
} // namespace

void KxScreenFit::fitWindow(QWidget* window) {
    if (!window)
        return;
    QVariant natural = window->property(naturalHeightProperty);
    if (!natural.isValid()) {
        natural = window->height();
        window->setProperty(naturalHeightProperty, natural);
    }
    const QRect area = availableAreaAt(window->geometry().center(), window);
    if (area.isNull())
        return;
    // Measured from the stored height, not the current one: 700 on a 600 high area gives 600, and
    // later on a 1000 high area 700 again.
    const int height = qMin(natural.toInt(), area.height());
    if (height != window->height() || window->minimumHeight() != window->maximumHeight())
        window->setFixedHeight(height);
    window->move(moveInside(QRect(window->pos(), QSize(window->width(), height)), area).topLeft());
}

QRect KxScreenFit::moveInside(const QRect& wanted, const QRect& area) {
    QRect placed = wanted;
    // With an area from 0 to 99, a 200 wide rectangle at 50 goes to -100 here, then back to 0
    // below.
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    // Last, so that a rectangle larger than the area keeps its top left corner in it.
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

QRect KxScreenFit::availableAreaAt(const QPoint& globalPoint, const QWidget* widget) {
    QScreen* screen = QGuiApplication::screenAt(globalPoint);
    // No screen holds a point that lies off them all, such as the centre of a window dragged
    // mostly out of view.
    if (!screen && widget)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
