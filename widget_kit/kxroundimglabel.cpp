#include "kxroundimglabel.h"

#include <QBitmap>
#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

// Far past any avatar, and small enough that decoding one side of it at full size is harmless.
constexpr int maxPictureSide = 4096;

// The avatar file comes from the network: its header is read first, so that a small file declaring huge
// dimensions is refused before the decoder allocates for them.
QImage decodePicture(const QString& path) {
    QImageReader reader(path);
    const QSize declared = reader.size();
    if (declared.width() > maxPictureSide || declared.height() > maxPictureSide)
        return QImage();
    return reader.read();
}

// Decoding at every paint was most of a repaint. A picture is decoded again only when its file changed (its
// time or size), so one written or replaced since shows at the next repaint as before; embedded pictures
// never change.
struct DecodedPicture {
    QDateTime modified;
    qint64 size = -1;
    QImage image;
};

QImage readPicture(const QString& path) {
    // About what a few screens of rows show; each entry is one decoded picture.
    static QCache<QString, DecodedPicture> decoded(64);
    if (path.isEmpty())
        return QImage();
    const bool embedded = path.startsWith(QLatin1String(":/"));
    QFileInfo file(path);
    const QDateTime modified = embedded ? QDateTime() : file.lastModified();
    const qint64 size = embedded ? 0 : (file.exists() ? file.size() : -1);
    if (!embedded && size < 0) {
        decoded.remove(path);
        return QImage();
    }
    if (DecodedPicture* known = decoded.object(path)) {
        if (known->modified == modified && known->size == size)
            return known->image;
    }
    auto* entry = new DecodedPicture{modified, size, decodePicture(path)};
    const QImage image = entry->image;
    decoded.insert(path, entry);
    return image;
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
        const QImage border = readPicture(bdrPath);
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
