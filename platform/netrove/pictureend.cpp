#include "pictureend.h"

#include <QtEndian>

namespace Zentrin {
namespace Netrove {

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
// The IEND chunk: no data, its type, its check sum.
const QByteArray pngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);

// Writers pad a JPEG after its end marker now and then; that padding is no cut.
QByteArray withoutPadding(QByteArray bytes) {
    while (!bytes.isEmpty() && (bytes.endsWith('\0') || bytes.endsWith('\n') || bytes.endsWith('\r')))
        bytes.chop(1);
    return bytes;
}

} // namespace

void PictureEnd::feed(const QByteArray& bytes) {
    size += bytes.size();
    if (head.size() < keptBytes)
        head.append(bytes.left(keptBytes - head.size()));
    tail = (tail + bytes.right(keptBytes)).right(keptBytes);
}

bool PictureEnd::isWhole() const {
    if (head.startsWith(pngSignature))
        return tail.endsWith(pngEnd);
    if (head.startsWith("\xff\xd8\xff"))
        return withoutPadding(tail).endsWith("\xff\xd9");
    if (head.startsWith("GIF8"))
        return tail.endsWith('\x3b');
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return size >= 8 + qint64(qFromLittleEndian<quint32>(head.constData() + 4));
    return true;
}

} // namespace Netrove
} // namespace Zentrin
