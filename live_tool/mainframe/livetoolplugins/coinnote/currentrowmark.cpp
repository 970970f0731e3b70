#include "currentrowmark.h"

#include <QFrame>
#include <QRect>

CurrentRowMark::CurrentRowMark(QWidget* viewport)
    : viewport(viewport) {}

void CurrentRowMark::make() {
    // The accent blue on the dark background: about 7 : 1.
    frame = new QFrame(viewport);
    frame->setObjectName(QStringLiteral("wdgCurrentMark"));
    frame->setStyleSheet(QStringLiteral(
        "QFrame#wdgCurrentMark{border:2px solid #20bef3;border-radius:4px;background:transparent;}"));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    edge = new QFrame(viewport);
    edge->setObjectName(QStringLiteral("wdgCurrentEdge"));
    edge->setStyleSheet(QStringLiteral("QFrame#wdgCurrentEdge{border:none;background:#20bef3;}"));
    edge->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CurrentRowMark::placeAt(const QRect& item) {
    if (!frame)
        make();
    const QRect view = viewport->rect();
    const QRect rect = item.adjusted(2, 1, -2, -1);
    const bool inView = rect.intersects(view);
    frame->setGeometry(rect);
    frame->setVisible(inView);
    frame->raise();
    if (!inView) {
        const int y = item.bottom() < view.top() ? view.top() : view.bottom() + 1 - edgeHeight;
        edge->setGeometry(view.left() + 2, y, view.width() - 4, edgeHeight);
        edge->raise();
    }
    edge->setVisible(!inView);
}

void CurrentRowMark::hide() {
    if (frame) {
        frame->hide();
        edge->hide();
    }
}

void CurrentRowMark::raise() {
    if (frame) {
        frame->raise();
        edge->raise();
    }
}
