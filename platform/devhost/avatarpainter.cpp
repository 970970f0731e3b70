#include "avatarpainter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

QColor AvatarPainter::discColor(int userId) {
    // A step of 67 degrees spreads neighbouring ids over the colour wheel.
    const unsigned int hue = (static_cast<unsigned int>(userId) * 67u) % 360u;
    return QColor::fromHsv(static_cast<int>(hue), 170, 210);
}

QByteArray AvatarPainter::png(int userId, const QString& userName) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor(userId));
    painter.drawEllipse(0, 0, size, size);

    // Text needs the font database of a GUI application; without one the disc stays plain.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The first character, keeping a surrogate pair whole.
        QString initial = userName.left(userName.size() > 1 && userName.at(0).isHighSurrogate() ? 2 : 1);
        if (initial.isEmpty())
            initial = QStringLiteral("?");
        QFont font;
        font.setPixelSize(size * 2 / 5);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, initial.toUpper());
    }
    painter.end();
    return encode(image);
}

QByteArray AvatarPainter::encode(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
