#include "replylog.h"

#include "coinnoteclock.h"
#include "kxlog2.h"

#include <QCryptographicHash>

namespace {

// Log readers match records by this path, so it must not follow the build folder as __FILE__ would.
const char* const sourcePath = "live_tool/mainframe/livetoolplugins/coinnote/coinnotemgr.cpp";

QString replyHead(const char* handler, int code) {
    return QStringLiteral("[%1] code: %2, Data: ").arg(QLatin1String(handler), QString::number(code));
}

} // namespace

// Only whether the text passes the cap is ever asked, so a long answer need not be counted to its end.
int ReplyLog::utf8Size(const QString& text) {
    // A UTF-16 unit never takes more than three bytes, so a short text needs no closer look.
    if (text.size() <= maxRecordBytes / 3)
        return text.toUtf8().size();
    int bytes = 0;
    for (const QChar c : text) {
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
        if (bytes > maxRecordBytes)
            break;
    }
    return bytes;
}

QString ReplyLog::leftWithin(const QString& text, int bytes) {
    int used = 0;
    int units = 0;
    while (units < text.size()) {
        const QChar c = text.at(units);
        int width = c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        int step = 1;
        if (c.isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()) {
            width = 4;
            step = 2;
        }
        if (used + width > bytes)
            break;
        used += width;
        units += step;
    }
    return text.left(units);
}

QString ReplyLog::boundedRecord(const QString& head, const QString& text, const QString& note,
                                const QString& tail) {
    const int fixed = utf8Size(head) + utf8Size(tail);
    if (fixed + utf8Size(text) <= maxRecordBytes)
        return head + text + tail;
    const QString cutNote = note.arg(text.size());
    return head + leftWithin(text, qMax(0, maxRecordBytes - fixed - utf8Size(cutNote))) + cutNote + tail;
}

void ReplyLog::write(int line, int level, const QString& text) {
    QByteArray bytes = text.toUtf8();
    // The records below bound their own parts; this holds for any other.
    if (bytes.size() > maxRecordBytes)
        bytes = boundedRecord(QString(), text, QStringLiteral(" [record cut here: %1 characters in all]"))
                    .toUtf8();
    kx::LogMessage(sourcePath, line, level, "").stream() << bytes.constData();
}

void ReplyLog::logCall(int line, const char* method) {
    write(line, kx::LoglevelInfo, QStringLiteral("function call: %1").arg(QLatin1String(method)));
}

void ReplyLog::logReply(int line, const char* handler, int code, const QString& data) {
    // Built by concatenation, so that a "%1" inside the server's data is never taken as a placeholder.
    write(line, kx::LoglevelInfo,
          boundedRecord(replyHead(handler, code), data,
                        QStringLiteral(" [answer cut here: %1 characters in all]")));
}

// A refresh storm brings the same list again and again: said once in full, then by its size and hash.
void ReplyLog::logRepeatedReply(int line, const char* handler, int code, int size, const QByteArray& digest) {
    write(line, kx::LoglevelInfo,
          replyHead(handler, code) + QStringLiteral("same as the previous answer: %1 characters, SHA-1 %2")
                                         .arg(size)
                                         .arg(QString::fromLatin1(digest.toHex().left(12))));
}

void ReplyLog::logRefusedCommand(int line, const QString& command, int ret) {
    write(line, kx::LoglevelWarning,
          boundedRecord(QString(), command, QStringLiteral(" [command cut here: %1 characters in all]"),
                        QStringLiteral(" ret :") + QString::number(ret)));
}

QByteArray ReplyLog::sha1(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Past the minute's full answers a changed one is told by its size and hash, as a same one is.
void ReplyLog::logChangedReply(int code, int size, const QByteArray& digest) {
    write(__LINE__, kx::LoglevelInfo,
          replyHead("CoinNoteMgr::onGetAllCoinNoteResult", code) +
              QStringLiteral("a changed answer: %1 characters, SHA-1 %2 (in full at most %3 a minute)")
                  .arg(size)
                  .arg(QString::fromLatin1(digest.toHex().left(12)))
                  .arg(fullAnswersPerMinute));
}

void ReplyLog::logListReply(int code, const QString& data, const QByteArray& digest) {
    // Compared with the last answer by its text while that is kept, else by its hash.
    const bool sameSize = code == 0 && !data.isEmpty() && code == lastListCode && data.size() == lastListSize;
    QByteArray hash = digest;
    if (sameSize && hash.isEmpty() && !lastListDigest.isEmpty())
        hash = sha1(data.toUtf8());
    if (sameSize && (lastListDigest.isEmpty() ? data == lastListData : hash == lastListDigest)) {
        logRepeatedReply(__LINE__, "CoinNoteMgr::onGetAllCoinNoteResult", code, data.size(),
                         hash.isEmpty() ? sha1(data.toUtf8()) : hash);
        return;
    }
    // A refusal or failure is rare and worth its words; a changing list is not, four times a second.
    const bool inFull = code != 0 || data.isEmpty() || fullAnswers.take(CoinNoteClock::current().nowMs());
    if (!inFull && hash.isEmpty())
        hash = sha1(data.toUtf8());
    if (inFull)
        logReply(__LINE__, "CoinNoteMgr::onGetAllCoinNoteResult", code, data);
    else
        logChangedReply(code, data.size(), hash);
    lastListCode = code;
    lastListSize = data.size();
    lastListDigest = inFull ? digest : hash;
    // Shared, not copied, and only without a hash: the text lives on only until the next answer.
    lastListData = lastListDigest.isEmpty() ? data : QString();
}
