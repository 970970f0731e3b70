#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

class QImage;

// Draws the sandbox's stand-in profile pictures: a disc in a colour of its own per user id, with the
// name's first letter. Works on any thread (it paints on a QImage only).
class AvatarPainter {
public:
    static constexpr int size = 96;

    static QColor discColor(int userId);
    static QByteArray png(int userId, const QString& userName);

private:
    static QByteArray encode(const QImage& image);
};
