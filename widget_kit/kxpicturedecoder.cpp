#include "kxpicturedecoder.h"

#include "kxpicturecheck.h"
#include "nativename.h"
#include "readablefile.h"

#include <QBrush>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <memory>

namespace {

// A picture up to this many pixels a side takes at most 256 KiB decoded whole.
constexpr int wholeDecodeSide = 256;

// Only a regular file is read: a FIFO (or a device) at the picture's path could have the reader wait for ever
// (sys::ReadableFile). Embedded pictures are ours and open as resources.
std::unique_ptr<QFile> openPicture(const QString& path) {
    auto file = std::make_unique<QFile>();
    if (path.startsWith(QLatin1String(":/"))) {
        file->setFileName(path);
        return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
    }
    const int fd = sys::ReadableFile::open(sys::NativeName::of(path));
    if (fd < 0)
        return nullptr;
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        sys::ReadableFile::close(fd);
        return nullptr;
    }
    return file;
}

// A picture not yet at the size drawn is scaled as it always was: fast at 1x, smoothly above it.
QImage scaledTo(const QImage& picture, const QSize& size, qreal ratio) {
    if (picture.isNull() || picture.size() == size)
        return picture;
    const Qt::TransformationMode mode =
        qFuzzyCompare(ratio, 1.0) ? Qt::FastTransformation : Qt::SmoothTransformation;
    return picture.scaled(size, Qt::IgnoreAspectRatio, mode);
}

// The size the picture is decoded to: the square, or within it in proportion.
QSize drawnSize(const QSize& picture, const KxPictureDecoder::Request& request) {
    if (request.shape == KxPictureDecoder::Shape::Round)
        return request.device;
    return picture.scaled(request.device, Qt::KeepAspectRatio);
}

// The format is the one the first bytes name and nothing else: no plugin is asked to guess, so an SVG or
// any other document never reaches a decoder that could follow references out of it. The header's
// dimensions are read before any pixel, and a picture larger than it is drawn is scaled while it is read.
QImage readChecked(QFile& file, const KxPictureDecoder::Request& request) {
    const QByteArray head = file.peek(KxPictureCheck::headBytes);
    const QByteArray format = KxPictureCheck::formatOf(head);
    if (format.isEmpty() || (format == "png" && !KxPictureCheck::pngChunksFit(file)))
        return QImage();
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    const QSize declared = reader.size();
    if (!KxPictureCheck::sizeAllowed(declared, KxPictureCheck::maxSideOf(head)))
        return QImage();
    const QSize drawn = drawnSize(declared, request);
    if (drawn.isEmpty())
        return QImage();
    // An ordinary avatar is decoded whole and scaled as it always was; a larger picture costs only the size
    // drawn.
    const bool large = declared.width() > wholeDecodeSide || declared.height() > wholeDecodeSide;
    if (large && (declared.width() > drawn.width() || declared.height() > drawn.height()))
        reader.setScaledSize(drawn);
    return scaledTo(reader.read(), drawn, request.ratio);
}

// The picture cut to the circle in it, its edge smoothed: a 1-bit mask would leave the edge jagged, at 1x
// and worse at 2x.
QImage cutToCircle(const QImage& square, qreal ratio) {
    QImage round(square.size(), QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    {
        QPainter circle(&round);
        circle.setRenderHint(QPainter::Antialiasing);
        circle.setPen(Qt::NoPen);
        circle.setBrush(QBrush(square));
        circle.drawEllipse(QRect(QPoint(0, 0), square.size()));
    }
    round.setDevicePixelRatio(ratio);
    return round;
}

} // namespace

QImage KxPictureDecoder::decode(const Request& request) {
    if (request.path.isEmpty() || request.device.isEmpty())
        return QImage();
    const std::unique_ptr<QFile> file = openPicture(request.path);
    if (!file)
        return QImage();
    QImage picture = readChecked(*file, request);
    if (picture.isNull())
        return picture;
    if (request.shape == Shape::Round)
        return cutToCircle(picture, request.ratio);
    picture.setDevicePixelRatio(request.ratio);
    return picture;
}

QImage KxPictureDecoder::rounded(const QImage& picture, int r, qreal ratio) {
    if (picture.isNull() || r <= 0)
        return QImage();
    const QSize device = (QSizeF(2 * r, 2 * r) * ratio).toSize();
    return cutToCircle(scaledTo(picture, device, ratio), ratio);
}
