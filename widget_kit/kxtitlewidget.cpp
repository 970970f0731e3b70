#include "kxtitlewidget.h"

#include "kxscreenfit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
QPoint globalPoint(const QMouseEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->globalPosition().toPoint();
#else
    return event->globalPos();
#endif
}
} // namespace

KxTitleWidget::KxTitleWidget(QWidget* parent)
    : QWidget(parent) {}

KxTitleWidget::~KxTitleWidget() = default;

void KxTitleWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        lastX = globalPoint(event).x();
        lastY = globalPoint(event).y();
        dragging = true;
    }
    QWidget::mousePressEvent(event);
}

void KxTitleWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void KxTitleWidget::mouseMoveEvent(QMouseEvent* event) {
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        const QPoint global = globalPoint(event);
        // Moving by the step since the last event keeps the grab point under the cursor, with no jump.
        if (auto* window = qobject_cast<QWidget*>(parent())) {
            QPoint to(window->x() + global.x() - lastX, window->y() + global.y() - lastY);
            // The title bar is how the window is moved: it never leaves the screen under the cursor.
            if (window->isWindow()) {
                const QRect area = KxScreenFit::availableAreaAt(global, window);
                const QPoint offset = mapTo(window, QPoint(0, 0));
                if (!area.isNull())
                    to = KxScreenFit::moveInside(QRect(to + offset, size()), area).topLeft() - offset;
            }
            window->move(to);
        }
        lastX = global.x();
        lastY = global.y();
    }
    QWidget::mouseMoveEvent(event);
}

void KxTitleWidget::paintEvent(QPaintEvent* event) {
    // A plain QWidget subclass ignores stylesheet backgrounds unless it draws PE_Widget itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
