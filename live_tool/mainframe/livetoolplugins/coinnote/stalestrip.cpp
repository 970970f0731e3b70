/*
 * Lays the strip by hand in its parent's coordinates, first in a corner above the pages and, if
 * that would touch a label's text, over their top edge. The position is worked out before each
 * showing and whenever `under` moves or resizes, even while the strip is hidden. `under` must
 * share the strip's parent, because its geometry() is used unmapped.
 */
#include "stalestrip.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QWidget>

#include <utility>

namespace {

// Between the strip and the separator above the pages, in the header.
constexpr int bottomGap = 3;
// Below the separator, over the pages, where the header has no room.
constexpr int topGap = 4;

} // namespace

StaleStrip::StaleStrip(QWidget* strip, QWidget* under, QWidget* alignRight, QList<QLabel*> keepClear,
                       QObject* parent)
    : QObject(parent)
    , strip(strip)
    , under(under)
    , alignRight(alignRight)
    , keepClear(std::move(keepClear)) {
    // Left in the layout, the strip would have its geometry overwritten at the next layout pass.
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
    const QRect pages = under->geometry();
    const int right = parent->mapFromGlobal(alignRight->mapToGlobal(QPoint(alignRight->width(), 0))).x();
    // With right at 400, the pages' top at 100 and a strip of 80 by 24, the corner starts at (320,
    // 73) and ends 3 pixels above the pages.
    const QRect corner(QPoint(right - size.width(), pages.top() - bottomGap - size.height()), size);
    if (isClearOfTexts(corner)) {
        strip->setGeometry(corner);
        return;
    }
    strip->setGeometry(pages.x() + (pages.width() - size.width()) / 2, pages.top() + topGap, size.width(),
                       size.height());
}

bool StaleStrip::isClearOfTexts(const QRect& rect) const {
    QWidget* parent = strip->parentWidget();
    for (QLabel* label : keepClear) {
        // isHidden() rather than isVisible(): labels of a window not shown yet still count.
        if (label->isHidden() || label->text().isEmpty())
            continue;
        const QSize textSize = label->fontMetrics().boundingRect(label->text()).size();
        // Only the area the text fills blocks the corner, not the whole label.
        const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), textSize,
                                               label->contentsRect());
        if (rect.intersects(text.translated(parent->mapFromGlobal(label->mapToGlobal(QPoint(0, 0))))))
            return false;
    }
    return true;
}
