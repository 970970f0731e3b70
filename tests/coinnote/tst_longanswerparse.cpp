#include "longanswerparse.h"
#include "serverreply.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// n ordinary entries, whose texts hold what the cutting must see past: brackets, commas, quotes, escapes.
QByteArray entries(int n) {
    QByteArray list;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            list += i % 3 ? "," : " ,\n ";
        list += QByteArrayLiteral("{\"msg_id\":\"m") + QByteArray::number(i) +
                "\",\"coins\":" + QByteArray::number(i * 7) +
                ",\"msg\":\"a [b], {c} \\\"d,\\\" \\\\\",\"user_name\":\"\xe8\xa7\x82 ]\"}";
    }
    return list;
}

QByteArray answer(const QByteArray& list, const QByteArray& code = "0") {
    return "{\"code\":" + code + ",\"message\":\"m\",\"body\":{\"message_list\":[" + list + "]}}";
}

std::shared_ptr<std::atomic<bool>> flag() {
    return std::make_shared<std::atomic<bool>>(false);
}

} // namespace

class tst_LongAnswerParse : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheWholeTextReads_data();
    void readsWhatTheWholeTextReads();
    void textAndHashAsInOnePiece();
    void cancelStopsAtTheNextPiece();
};

// Answers that a parse of the whole text accepts or refuses, read in pieces of a few entries: the same
// verdict, the same envelope and the same entries in the same order. Among them the ways a cut could go
// wrong: entries missing between commas, a list nested past the parser's limit, a name inside a string.
// Answers that repeat a name (another list of that name, the stand-in spelled out) are the long list fuzz
// target's inputs: Qt 5's parser itself leaks on them, which only its replays, with full stacks, suppress.
void tst_LongAnswerParse::readsWhatTheWholeTextReads_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray many = entries(200);
    QTest::addRow("ordinary list") << answer(many);
    QTest::addRow("empty list") << answer("");
    QTest::addRow("blank list") << answer(" \n ");
    QTest::addRow("refused, with a list") << answer(many, "7");
    QTest::addRow("entries of any kind") << answer(many + ",1,\"s\",null,[[1,2],[3]],{}");
    QTest::addRow("a broken entry in the middle") << answer(many + ",{\"msg_id\":\"x\",}," + many);
    QTest::addRow("an empty entry") << answer(many + ",," + many);
    QTest::addRow("a blank entry between pieces") << answer(many + ", ," + many);
    QTest::addRow("a leading comma") << answer("," + many);
    QTest::addRow("a trailing comma") << answer(many + ",");
    QTest::addRow("cut short") << answer(many).left(answer(many).size() / 2);
    QTest::addRow("unbalanced brackets in the list") << answer(many + "],[" + many);
    QTest::addRow("garbage after the answer") << answer(many) + "x";
    QTest::addRow("two answers") << answer(many) + answer(many);
    QTest::addRow("nested past the parser's limit")
        << answer(many + "," + QByteArray(1100, '[') + QByteArray(1100, ']'));
    QTest::addRow("nested deep, within the limit")
        << answer(many + "," + QByteArray(700, '[') + QByteArray(700, ']'));
    QTest::addRow("the name inside a string") << answer("\"\\\"message_list\\\":[1,2]\"," + many);
    QTest::addRow("the list not in the body")
        << QByteArray("{\"code\":0,\"other\":{\"message_list\":[" + many + "]},\"body\":{}}");
    QTest::addRow("the list an object")
        << QByteArray("{\"code\":0,\"body\":{\"message_list\":{\"a\":[" + many + "]}}}");
    QTest::addRow("a list at the top") << QByteArray("[" + many + "]");
    QTest::addRow("the list inside the message")
        << QByteArray("{\"code\":3,\"message\":{\"message_list\":[" + many + "]}}");
}

void tst_LongAnswerParse::readsWhatTheWholeTextReads() {
    QFETCH(QByteArray, text);
    QJsonParseError error{};
    const QJsonDocument whole = QJsonDocument::fromJson(text, &error);
    const bool wholeRead = error.error == QJsonParseError::NoError;

    const LongAnswerParse pieces(flag(), 512);
    QJsonObject reply;
    QJsonArray taken;
    int piecesTaken = 0;
    const bool read = pieces.read(text, reply, [&](const QJsonArray& part) {
        ++piecesTaken;
        for (const QJsonValue& entry : part)
            taken.append(entry);
    });
    QCOMPARE(read, wholeRead);
    if (!read)
        return;
    const QJsonObject wholeReply = whole.object();
    // What is read of the envelope; a list cut out of another member stands in there as a string.
    QCOMPARE(ServerReply::succeeded(reply), ServerReply::succeeded(wholeReply));
    QCOMPARE(reply.value(QStringLiteral("message")).toString(),
             wholeReply.value(QStringLiteral("message")).toString());
    QCOMPARE(
        taken,
        wholeReply.value(QStringLiteral("body")).toObject().value(QStringLiteral("message_list")).toArray());
    QVERIFY(piecesTaken >= 1);
}

// The text's UTF-8 and its hash, made step by step, are those of the whole, also where a character of two
// UTF-16 units falls on a step's edge.
void tst_LongAnswerParse::textAndHashAsInOnePiece() {
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QString(256 * 1024 - 1, QLatin1Char('a')) + QStringLiteral("\U0001F389");
    text += QStringLiteral("观众");
    const LongAnswerParse pieces(flag());
    const QByteArray utf8 = pieces.utf8(text);
    QCOMPARE(utf8, text.toUtf8());
    QCOMPARE(pieces.sha1(utf8), QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1));
}

// Once the flag is set, no further piece is taken and the read fails; a step started after it does nothing.
void tst_LongAnswerParse::cancelStopsAtTheNextPiece() {
    const auto cancel = flag();
    const LongAnswerParse pieces(cancel, 512);
    const QByteArray text = answer(entries(2000));
    QJsonObject reply;
    int piecesTaken = 0;
    QVERIFY(!pieces.read(text, reply, [&](const QJsonArray&) {
        ++piecesTaken;
        cancel->store(true);
    }));
    QCOMPARE(piecesTaken, 1);
    QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), 0);

    piecesTaken = 0;
    QVERIFY(!pieces.read(text, reply, [&](const QJsonArray&) { ++piecesTaken; }));
    QCOMPARE(piecesTaken, 0);
    QVERIFY(pieces.utf8(QString::fromUtf8(text)).isEmpty());
    QVERIFY(pieces.sha1(text).isEmpty());
}

QTEST_GUILESS_MAIN(tst_LongAnswerParse)
#include "tst_longanswerparse.moc"
