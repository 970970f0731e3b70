#include "stalestrip.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace {

// A row's delete button lies in its right 113 px (the row form); the strip keeps this far from either side.
constexpr int clearOfRowButtons = 116;
// Below the separator, inside the list's first row.
constexpr int topGap = 4;

} // namespace

StaleStrip::StaleStrip(QWidget* strip, QWidget* under, QObject* parent)
    : QObject(parent)
    , strip(strip)
    , under(under) {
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
    const QRect below = under->geometry();
    const int width = qMin(strip->sizeHint().width(), qMax(0, below.width() - 2 * clearOfRowButtons));
    const int height = strip->sizeHint().height();
    strip->setGeometry(below.x() + (below.width() - width) / 2, below.top() + topGap, width, height);
}
