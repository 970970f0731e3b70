#pragma once

// The widget as it looks once its round avatars have their pictures: they decode in the background, so a
// first paint asks for them and shows placeholders, and what a user sees a moment later is grabbed after
// every decode it asked for has come back. Header only: for tests that link the widget kit.

#include "kxroundimglabel.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace decodedgrab {

inline bool decoding(QWidget* widget) {
    if (auto* label = qobject_cast<KxRoundImgLabel*>(widget); label && label->isDecoding())
        return true;
    const QList<KxRoundImgLabel*> labels = widget->findChildren<KxRoundImgLabel*>();
    for (const KxRoundImgLabel* label : labels) {
        if (label->isDecoding())
            return true;
    }
    return false;
}

// Paints until a paint asks for no decode (one coming back may lead to another: a picture written since),
// waiting on each, then hands back that paint. Gives up after timeoutMs with what there is; the test's
// pixels then tell.
inline QImage grab(QWidget* widget, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    QImage image = widget->grab().toImage();
    while (decoding(widget) && !deadline.hasExpired()) {
        while (decoding(widget) && !deadline.hasExpired())
            QTest::qWait(5);
        image = widget->grab().toImage();
    }
    return image;
}

} // namespace decodedgrab
