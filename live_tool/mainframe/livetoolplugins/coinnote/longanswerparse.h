#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// The worker's side of a long list answer, in pieces short enough that an abandoned parse ends within a
// millisecond or two: the text's UTF-8, its hash, and its JSON, the list's entries a few hundred at a time
// while the rest of the answer is read without them. What it reads is what a parse of the whole text reads.
// Any thread.
class LongAnswerParse {
public:
    // Takes the list's entries in their order, one piece at a time.
    using Entries = std::function<void(const QJsonArray& entries)>;

    // cancel: once set, every step gives up at its next piece. pieceBytes: about how much JSON one piece of
    // entries takes.
    explicit LongAnswerParse(std::shared_ptr<const std::atomic<bool>> cancel, int pieceBytes = 64 * 1024);

    bool cancelled() const { return cancel->load(std::memory_order_relaxed); }
    // Both empty when abandoned.
    QByteArray utf8(const QString& text) const;
    QByteArray sha1(const QByteArray& bytes) const;
    // False when the text is no JSON or the parse was abandoned (what take got is void then). reply is the
    // envelope, read before any entry is taken; the entries of its body's "message_list" go to take only. A
    // list cut out from elsewhere (a member of the same name in another place) stands in as a string there.
    bool read(const QByteArray& utf8, QJsonObject& reply, const Entries& take) const;

private:
    struct Span;

    bool readWhole(const QByteArray& utf8, QJsonObject& reply, const Entries& take) const;
    bool findList(const QByteArray& utf8, Span& span) const;
    bool readPieces(const QByteArray& utf8, const Span& span, const Entries& take) const;

    std::shared_ptr<const std::atomic<bool>> cancel;
    int pieceBytes;
};
