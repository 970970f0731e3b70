#include "showrepaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void ShowRepaint::joinFirstPaint(QWidget* window) {
    // Only the window's own requests: what else the event loop holds keeps its turn.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateLater);
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->window() == window)
            QCoreApplication::sendPostedEvents(control, QEvent::UpdateLater);
    }
}
