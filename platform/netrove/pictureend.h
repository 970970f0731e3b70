#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Zentrin {
namespace Netrove {

// Whether a downloaded picture reached its own end, for the cuts Qt takes for a whole answer: a chunked
// answer whose connection closed between chunks, or whose chunk size was not a number (Qt reads that as the
// last chunk). PNG, JPEG, GIF and WebP say where they end; other bytes are not judged. Fed the body as it is
// read; keeps its first and last few bytes only.
class PictureEnd {
public:
    void feed(const QByteArray& bytes);
    // False for a picture of a known format that stops before its end.
    bool isWhole() const;

private:
    static constexpr int keptBytes = 16;

    QByteArray head;
    QByteArray tail;
    qint64 size = 0;
};

} // namespace Netrove
} // namespace Zentrin
