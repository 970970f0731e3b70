#include "answertext.h"

#include <QtGlobal>

namespace Zentrin {
namespace Netrove {

namespace {

constexpr int bytesPerPiece = 256 * 1024;

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QString AnswerText::fromUtf8(const QByteArray& utf8, const std::atomic<bool>& stop,
                             const std::atomic<bool>& dropped) {
    QString text;
    text.reserve(utf8.size());
    for (int from = 0; from < utf8.size();) {
        if (stop.load(std::memory_order_relaxed) || dropped.load(std::memory_order_relaxed))
            return QString();
        int to = qMin(utf8.size(), from + bytesPerPiece);
        // A piece ends before a character's first byte, so no sequence is split (at most three steps back).
        for (int back = 0; to < utf8.size() && back < 3 && isContinuation(utf8.at(to)); ++back)
            --to;
        text.append(QString::fromUtf8(utf8.constData() + from, to - from));
        from = to;
    }
    text.squeeze();
    return text;
}

} // namespace Netrove
} // namespace Zentrin
