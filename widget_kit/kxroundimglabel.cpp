#include "kxroundimglabel.h"

#include <QBitmap>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

// Far past any avatar, and small enough that decoding one side of it at full size is harmless.
constexpr int maxPictureSide = 4096;

// The avatar file comes from the network: its header is read first, so that a small file declaring huge
// dimensions is refused before the decoder allocates for them.
QImage readPicture(const QString& path) {
    QImageReader reader(path);
    const QSize declared = reader.size();
    if (declared.width() > maxPictureSide || declared.height() > maxPictureSide)
        return QImage();
    return reader.read();
}

} // namespace

KxRoundImgLabel::KxRoundImgLabel(QWidget* parent)
    : QLabel(parent) {}

KxRoundImgLabel::~KxRoundImgLabel() = default;

void KxRoundImgLabel::setImagePath(const QString& imagePath, const QString& borderPath) {
    // No repaint here: the owner usually sets the paths before the first show, and a picture written later
    // shows at whatever repaint comes next.
    imgPath = imagePath;
    bdrPath = borderPath;
}

void KxRoundImgLabel::setRadius(int radius) {
    rad = radius;
}

void KxRoundImgLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    if (rad <= 0)
        return;
    if (!bdrPath.isEmpty()) {
        const QSize square(2 * rad, 2 * rad);
        // Read at every paint: the avatar file may have been written since the last one.
        const QImage picture = readPicture(imgPath);
        const QImage border(bdrPath);
        QPainter painter(this);
        if (!picture.isNull())
            painter.drawImage(0, 0, picture.scaled(square, Qt::KeepAspectRatio, Qt::FastTransformation));
        if (!border.isNull())
            painter.drawImage(0, 0, border.scaled(square, Qt::KeepAspectRatio, Qt::FastTransformation));
        return;
    }
    QPainter painter(this);
    const QPixmap rounded = roundedPixmap(QPixmap::fromImage(readPicture(imgPath)), rad);
    if (!rounded.isNull())
        painter.drawPixmap(0, 0, rounded);
}

QPixmap roundedPixmap(const QPixmap& pixmap, int r) {
    if (pixmap.isNull() || r <= 0)
        return QPixmap();
    const QSize square(2 * r, 2 * r);
    QBitmap mask(square);
    {
        QPainter painter(&mask);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // On a bitmap white is the transparent bit and black the opaque one.
        painter.fillRect(mask.rect(), Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::black));
        painter.drawRoundedRect(mask.rect(), r, r, Qt::AbsoluteSize);
    }
    QPixmap scaled = pixmap.scaled(square, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setMask(mask);
    return scaled;
}
