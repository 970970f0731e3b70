#include "currentrowmark.h"

#include <QFrame>
#include <QRect>

CurrentRowMark::CurrentRowMark(QWidget* viewport)
    : viewport(viewport) {}

void CurrentRowMark::placeAt(const QRect& item) {
    if (!frame) {
        frame = new QFrame(viewport);
        frame->setObjectName(QStringLiteral("wdgCurrentMark"));
        // The accent blue on the dark background: about 7 : 1.
        frame->setStyleSheet(QStringLiteral(
            "QFrame#wdgCurrentMark{border:2px solid #20bef3;border-radius:4px;background:transparent;}"));
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QRect rect = item.adjusted(2, 1, -2, -1);
    frame->setGeometry(rect);
    frame->setVisible(rect.intersects(viewport->rect()));
    frame->raise();
}

void CurrentRowMark::hide() {
    if (frame)
        frame->hide();
}

void CurrentRowMark::raise() {
    if (frame)
        frame->raise();
}
