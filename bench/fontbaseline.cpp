#include "fontbaseline.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRect>

namespace fontbaseline {

qint64 measureNs(const QStringList& texts, qint64* totalHeight) {
    QElapsedTimer clock;
    clock.start();
    // The stylesheet's "font: 12px" keeps the application's family and sets the pixel size.
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QRect area(0, 0, wrapWidth, 1 << 20);
    qint64 sum = 0;
    for (const QString& text : texts)
        sum += metrics.boundingRect(area, Qt::TextWordWrap, text).height();
    const qint64 ns = clock.nsecsElapsed();
    if (totalHeight)
        *totalHeight = sum;
    return ns;
}

} // namespace fontbaseline
