// Any bytes as a viewer's picture file, through the picture check and the decoder the round avatar uses:
// only what the check names by its first bytes may come out as a picture, never one whose header declares
// more than the check allows, and what comes out is the size drawn at the ratio asked for. Time and memory
// per input are bounded too: the engine limits the time, and the target the memory a decode may take.
//
// Input: byte 0 picks the shape (bit 0: round, else fit) and the device pixel ratio (bits 1-2: 1, 1.25, 1.5,
// 2), byte 1 the square's side in device pixels (8 to 263), the rest is the file.
#include "kxpicturecheck.h"
#include "kxpicturedecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <stdlib.h>

namespace {

// Lives as long as the process: destroyed among the static objects, after main, it would crash.
QGuiApplication* app = nullptr;
QString picturePath;

void check(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "picture decoder: %s\n", what);
    std::abort();
}

// The dimensions the header declares, read as the decoder reads them: by the format the first bytes name.
QSize declaredSize(const QByteArray& file, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

// Far past what the largest picture allowed costs scaled while it is read (a 2048 x 2048 one decoded whole
// is 16 MiB), far below what a header or chunk that lies about its size could make a decoder take.
constexpr qint64 maxDecodeKiB = 256 * 1024;

// A field of /proc/self/status in KiB; -1 where it cannot be read.
qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts the peak of resident memory again from what is resident now.
void resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

bool writePicture(const char* data, size_t size) {
    QFile file(picturePath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(data, qint64(size)) == qint64(size);
}

void checkDecoded(const QImage& picture, const QByteArray& file, const KxPictureDecoder::Request& request) {
    const QByteArray head = file.left(KxPictureCheck::headBytes);
    const QByteArray format = KxPictureCheck::formatOf(head);
    if (picture.isNull())
        return;
    check(!format.isEmpty(), "a file the check does not name came out as a picture");
    check(KxPictureCheck::sizeAllowed(declaredSize(file, format), KxPictureCheck::maxSideOf(head)),
          "a picture past the allowed dimensions was decoded");
    check(qFuzzyCompare(picture.devicePixelRatio(), request.ratio),
          "the picture is not at the ratio asked for");
    if (request.shape == KxPictureDecoder::Shape::Round) {
        check(picture.size() == request.device, "a round picture is not the square drawn");
        return;
    }
    check(picture.width() <= request.device.width() && picture.height() <= request.device.height(),
          "a fitted picture is larger than the square drawn");
    check(picture.width() == request.device.width() || picture.height() == request.device.height(),
          "a fitted picture does not fill its square on either side");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(*argc, *argv);
    // One file in a folder of this process's own, written again for every input.
    QByteArray folder = QDir::temp().filePath(QStringLiteral("fuzz-picture-XXXXXX")).toLocal8Bit();
    check(::mkdtemp(folder.data()) != nullptr, "no private folder for the picture file");
    picturePath = QString::fromLocal8Bit(folder) + QStringLiteral("/picture");
    std::atexit([] {
        QFile::remove(picturePath);
        QDir().rmdir(QFileInfo(picturePath).path());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const qreal ratios[] = {1.0, 1.25, 1.5, 2.0};
    KxPictureDecoder::Request request;
    request.shape = (data[0] & 1) ? KxPictureDecoder::Shape::Round : KxPictureDecoder::Shape::Fit;
    request.ratio = ratios[(data[0] >> 1) & 3];
    request.device = QSize(8 + data[1], 8 + data[1]);
    request.path = picturePath;
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    check(writePicture(bytes, size - 2), "the picture file could not be written");
    const QByteArray file = QByteArray::fromRawData(bytes, int(size - 2));
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    const QImage picture = KxPictureDecoder::decode(request);
    const qint64 peak = statusKiB("VmHWM:");
    check(before < 0 || peak < 0 || peak - before <= maxDecodeKiB, "decoding took more than 256 MiB");
    checkDecoded(picture, file, request);
    return 0;
}
