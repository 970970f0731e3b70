#include "longanswerparse.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringView>
#include <QVector>

#include <cstring>
#include <utility>

namespace {

// What stands in for the list while the rest is read: a string no answer can hold unless it spells it so,
// which sends that answer to the whole-text parse.
const char listStandIn[] = "\"\\u0001\"";
const QString standInValue(QChar(0x0001));

// Deeper than this inside the list, the whole text is parsed at once: a piece nests less deeply than its
// place in the whole, and the parser's own nesting limit (1024) must decide alike.
constexpr int deepestInPieces = 512;

// Characters and bytes a step handles between two looks at the cancel flag.
constexpr int charsPerStep = 128 * 1024;
constexpr int bytesPerHashStep = 256 * 1024;
constexpr int bytesPerScanStep = 64 * 1024;

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the bracket at `at` opens the value of a member named "message_list". Only a guess from the bytes
// before it: the stand-in tells afterwards whether it was the list the envelope reads.
bool opensList(const char* text, int at) {
    static const char key[] = "\"message_list\"";
    const int keyLength = int(sizeof key) - 1;
    int i = at - 1;
    while (i >= 0 && isJsonSpace(text[i]))
        --i;
    if (i < 0 || text[i] != ':')
        return false;
    --i;
    while (i >= 0 && isJsonSpace(text[i]))
        --i;
    return i + 1 >= keyLength && std::memcmp(text + i + 1 - keyLength, key, size_t(keyLength)) == 0;
}

bool parse(const QByteArray& json, QJsonDocument& document) {
    QJsonParseError error{};
    document = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError;
}

QJsonValue listOf(const QJsonObject& reply) {
    return reply.value(QLatin1String("body")).toObject().value(QLatin1String("message_list"));
}

} // namespace

// The list's brackets and its own commas, in the text.
struct LongAnswerParse::Span {
    int begin = -1;
    int end = -1;
    QVector<int> commas;
};

LongAnswerParse::LongAnswerParse(std::shared_ptr<const std::atomic<bool>> cancel, int pieceBytes)
    : cancel(std::move(cancel))
    , pieceBytes(pieceBytes) {}

QByteArray LongAnswerParse::utf8(const QString& text) const {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (int from = 0; from < text.size();) {
        if (cancelled())
            return QByteArray();
        int to = qMin(text.size(), from + charsPerStep);
        // A surrogate pair stays in one step.
        if (to < text.size() && text.at(to - 1).isHighSurrogate())
            ++to;
        bytes.append(QStringView(text).mid(from, to - from).toUtf8());
        from = to;
    }
    return bytes;
}

QByteArray LongAnswerParse::sha1(const QByteArray& bytes) const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int from = 0; from < bytes.size(); from += bytesPerHashStep) {
        if (cancelled())
            return QByteArray();
        const int length = qMin(bytesPerHashStep, bytes.size() - from);
        hash.addData(QByteArray::fromRawData(bytes.constData() + from, length));
    }
    return hash.result();
}

bool LongAnswerParse::read(const QByteArray& utf8, QJsonObject& reply, const Entries& take) const {
    Span span;
    // An answer that could already hold the stand-in is read whole; so is one without a list to cut out.
    if (utf8.contains("\\u0001") || utf8.contains('\x01') || !findList(utf8, span))
        return !cancelled() && readWhole(utf8, reply, take);
    QByteArray rest = utf8.left(span.begin);
    rest.append(listStandIn).append(utf8.constData() + span.end, utf8.size() - span.end);
    QJsonDocument document;
    if (cancelled() || !parse(rest, document))
        return false;
    reply = document.object();
    rest = QByteArray();
    const QJsonValue list = listOf(reply);
    const bool cutOut = list.isString() && list.toString() == standInValue;
    // Another member of the same name may win: the pieces are then only checked, and that one is taken.
    if (!readPieces(utf8, span, cutOut ? take : Entries()))
        return false;
    if (!cutOut)
        take(list.toArray());
    return !cancelled();
}

bool LongAnswerParse::readWhole(const QByteArray& utf8, QJsonObject& reply, const Entries& take) const {
    QJsonDocument document;
    if (!parse(utf8, document))
        return false;
    reply = document.object();
    take(listOf(reply).toArray());
    return !cancelled();
}

bool LongAnswerParse::findList(const QByteArray& utf8, Span& span) const {
    const char* text = utf8.constData();
    bool inString = false;
    bool escaped = false;
    int depth = 0;
    int listDepth = -1;
    for (int i = 0; i < utf8.size(); ++i) {
        if ((i & (bytesPerScanStep - 1)) == 0 && cancelled())
            return false;
        const char c = text[i];
        if (inString) {
            inString = escaped || c != '"';
            escaped = !escaped && c == '\\';
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (listDepth < 0 && c == '[' && opensList(text, i)) {
                listDepth = depth;
                span.begin = i;
            } else if (listDepth >= 0 && depth > deepestInPieces) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            if (listDepth >= 0 && depth == listDepth) {
                span.end = i + 1;
                return true;
            }
            --depth;
        } else if (c == ',' && listDepth >= 0 && depth == listDepth) {
            span.commas.append(i);
        }
    }
    return false;
}

bool LongAnswerParse::readPieces(const QByteArray& utf8, const Span& span, const Entries& take) const {
    // Cut at the list's own commas: the list is JSON exactly when each piece is a JSON array with at least
    // one entry (an empty list is one empty piece).
    int from = span.begin + 1;
    for (int k = 0; k <= span.commas.size(); ++k) {
        const int to = k < span.commas.size() ? span.commas.at(k) : span.end - 1;
        if (k < span.commas.size() && to - from < pieceBytes)
            continue;
        if (cancelled())
            return false;
        QByteArray piece = utf8.mid(from, to - from);
        const bool blank = piece.trimmed().isEmpty();
        piece.prepend('[').append(']');
        QJsonDocument document;
        if ((blank && !span.commas.isEmpty()) || !parse(piece, document))
            return false;
        if (take)
            take(document.array());
        from = to + 1;
    }
    return true;
}
