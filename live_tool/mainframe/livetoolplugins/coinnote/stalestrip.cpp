#include "stalestrip.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace {

// Between the strip and the separator above the pages.
constexpr int bottomGap = 3;

} // namespace

StaleStrip::StaleStrip(QWidget* strip, QWidget* under, QWidget* alignRight, QObject* parent)
    : QObject(parent)
    , strip(strip)
    , under(under)
    , alignRight(alignRight) {
    if (QLayout* layout = strip->parentWidget() ? strip->parentWidget()->layout() : nullptr)
        layout->removeWidget(strip);
    strip->hide();
    under->installEventFilter(this);
}

void StaleStrip::setShown(bool shown) {
    if (shown)
        place();
    strip->setVisible(shown);
    if (shown)
        strip->raise();
}

bool StaleStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == under && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QObject::eventFilter(watched, event);
}

void StaleStrip::place() {
    QWidget* parent = strip->parentWidget();
    // The stylesheet gives the strip its height: polished first, or the size would be the bare button's.
    strip->ensurePolished();
    const QSize size = strip->sizeHint().expandedTo(strip->minimumSize());
    const int right = parent->mapFromGlobal(alignRight->mapToGlobal(QPoint(alignRight->width(), 0))).x();
    const int top = under->geometry().top() - bottomGap - size.height();
    strip->setGeometry(qMax(0, right - size.width()), qMax(0, top), size.width(), size.height());
}
