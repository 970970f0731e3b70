#include "kxroundimglabel.h"

#include <QCache>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far past any avatar, and small enough that decoding one side of it at full size is harmless.
constexpr int maxPictureSide = 4096;

// The avatar file comes from the network: its header is read first, so that a small file declaring huge
// dimensions is refused before the decoder allocates for them.
QImage decodeFrom(QImageReader& reader) {
    const QSize declared = reader.size();
    if (declared.width() > maxPictureSide || declared.height() > maxPictureSide)
        return QImage();
    return reader.read();
}

// Only a regular file is read. Opening a FIFO (or a device) at the picture's path the usual way would wait
// for a writer, for ever, on the GUI thread: the file is opened without waiting and looked at first, so what
// is read is what was looked at.
QImage decodePicture(const QString& path) {
    if (path.startsWith(QLatin1String(":/"))) {
        QImageReader reader(path);
        return decodeFrom(reader);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QImage();
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return QImage();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QImage();
    }
    QImageReader reader(&file);
    return decodeFrom(reader);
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
    // A copy before the cache takes the entry, which it may drop at once.
    QImage image = entry->image;
    decoded.insert(path, entry);
    return image;
}

// The picture scaled to a 2r square at the screen's resolution: at 1x as it always was, above it smoothly.
QImage scaledToSquare(const QImage& picture, int r, qreal ratio, Qt::AspectRatioMode aspect) {
    const QSize device = (QSizeF(2 * r, 2 * r) * ratio).toSize();
    const Qt::TransformationMode mode =
        qFuzzyCompare(ratio, 1.0) ? Qt::FastTransformation : Qt::SmoothTransformation;
    return picture.scaled(device, aspect, mode);
}

// The picture stretched to a 2r square at the screen's resolution and cut to the circle in it, its edge
// smoothed. A 1-bit mask would leave the edge jagged, at 1x and worse at 2x.
QImage roundedImage(const QImage& picture, int r, qreal ratio) {
    if (picture.isNull() || r <= 0)
        return QImage();
    const QImage stretched = scaledToSquare(picture, r, ratio, Qt::IgnoreAspectRatio);
    const QSize device = stretched.size();
    QImage round(device, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    {
        QPainter circle(&round);
        circle.setRenderHint(QPainter::Antialiasing);
        circle.setPen(Qt::NoPen);
        circle.setBrush(QBrush(stretched));
        circle.drawEllipse(QRect(QPoint(0, 0), device));
    }
    round.setDevicePixelRatio(ratio);
    return round;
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
    QPainter painter(this);
    // Drawn at the resolution of what is painted on (the screen's, or a picture's when the widget is
    // rendered into one): at 2x the 32 px avatar takes 64 device pixels of the picture, not a 32 px copy
    // blown up. At 1x the pictures are scaled as they always were.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    if (bdrPath.isEmpty()) {
        const QImage round = roundedImage(readPicture(imgPath), rad, ratio);
        if (!round.isNull())
            painter.drawImage(0, 0, round);
        return;
    }
    // Read at every paint: the avatar file may have been written since the last one.
    for (const QString& path : {imgPath, bdrPath}) {
        const QImage image = readPicture(path);
        if (image.isNull())
            continue;
        QImage scaled = scaledToSquare(image, rad, ratio, Qt::KeepAspectRatio);
        scaled.setDevicePixelRatio(ratio);
        painter.drawImage(0, 0, scaled);
    }
}

QPixmap roundedPixmap(const QPixmap& pixmap, int r) {
    if (pixmap.isNull())
        return QPixmap();
    return QPixmap::fromImage(roundedImage(pixmap.toImage(), r, 1.0));
}
