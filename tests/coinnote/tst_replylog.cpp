#include "managertestfixture.h"
#include "replylog.h"

#include <QtTest>

// The reply log through the manager: records bounded to 64 KiB, a repeated list answer said by its size and
// hash, and records in the order the answers came.
class tst_ReplyLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void replyRecordKeepsAtMost64KiB_data();
    void replyRecordKeepsAtMost64KiB();
    void liveRoomWarningKeepsAtMost64KiB();
    void repeatedListAnswerIsLoggedBySizeAndHash_data();
    void repeatedListAnswerIsLoggedBySizeAndHash();
    void answersAreLoggedInTheOrderTheyCame();
    void aBusyRoomWritesAFewRecordsAMinute_data();
    void aBusyRoomWritesAFewRecordsAMinute();
};

void tst_ReplyLog::init() {
    clearToast();
}

// A reply record keeps at most 64 KiB in UTF-8: the answer is cut between characters where the record would
// pass that, and the record then says how long the answer was; a record within 64 KiB holds the answer whole
// as ever. The big answers are as big as the HTTP library lets through (8 MiB), go through each handler, and
// are made of characters of one, two, three and four bytes (a surrogate pair), so that the cut falls inside
// one.
void tst_ReplyLog::replyRecordKeepsAtMost64KiB_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("data");

    const int big = 8 * 1024 * 1024;
    const int configHeadBytes = QByteArray("[CoinNoteMgr::onGetConfigResult] code: 0, Data: ").size();
    const QString configHead = QStringLiteral(R"({"code":0,"body":{"switch":0},"pad":")");
    const QString refusedHead = QStringLiteral(R"({"code":5,"message":")");
    const QString acceptedHead = QStringLiteral(R"({"code":0,"body":{"pad":")");
    QTest::addRow("short, with placeholders and CJK")
        << "config" << QStringLiteral(R"({"code":0,"body":{"switch":0},"note":"%1 %2 付费 🎉"})");
    QTest::addRow("ASCII, the record exactly 64 KiB")
        << "config" << paddedAnswer(configHead, "a", 65536 - configHeadBytes);
    QTest::addRow("ASCII, the record one byte over 64 KiB")
        << "config" << paddedAnswer(configHead, "a", 65537 - configHeadBytes);
    QTest::addRow("ASCII, 8 MiB") << "config" << paddedAnswer(configHead, "a", big);
    QTest::addRow("CJK, 8 MiB") << "config" << paddedAnswer(configHead, "留", big);
    QTest::addRow("CJK, 8 MiB, refused list") << "list" << paddedAnswer(refusedHead, "留", big);
    QTest::addRow("two-byte characters, 8 MiB") << "list" << paddedAnswer(refusedHead, "é", big);
    QTest::addRow("surrogate pairs, 8 MiB") << "switch" << paddedAnswer(acceptedHead, "🎉", big);
}

void tst_ReplyLog::replyRecordKeepsAtMost64KiB() {
    QFETCH(QString, handler);
    QFETCH(QString, data);
    constexpr int cap = 64 * 1024;
    ManagerFixture f;
    QString logName;
    if (handler == QLatin1String("config")) {
        f.mgr->getConfig();
        logName = QStringLiteral("CoinNoteMgr::onGetConfigResult");
    } else if (handler == QLatin1String("list")) {
        f.mgr->getAllCoinNote();
        logName = QStringLiteral("CoinNoteMgr::onGetAllCoinNoteResult");
    } else {
        f.mgr->setCoinNoteSwitch(true);
        logName = QStringLiteral("CoinNoteMgr::onSetCoinNoteSwitchResult");
    }
    f.log.clear();

    net().completeRequest(0, 0, data);

    // A long list answer is logged once its hash is made, off the GUI thread.
    QTRY_VERIFY_WITH_TIMEOUT(!f.log.records().isEmpty(), longWaitMs);
    const QByteArray head = QStringLiteral("[%1] code: 0, Data: ").arg(logName).toUtf8();
    const QByteArray answer = data.toUtf8();
    QByteArray expected = head + answer;
    if (expected.size() > cap) {
        const QByteArray note =
            QStringLiteral(" [answer cut here: %1 characters in all]").arg(data.size()).toUtf8();
        // The longest prefix of the answer's bytes that fits and ends between two characters: the next byte
        // is not a continuation byte (10xxxxxx).
        int kept = cap - head.size() - note.size();
        while ((answer.at(kept) & 0xC0) == 0x80)
            --kept;
        expected = head + answer.left(kept) + note;
    }
    const LogRecord record = f.log.records().at(0);
    const QByteArray bytes = QByteArray::fromStdString(record.text);
    QCOMPARE(record.level, kx::LoglevelInfo);
    QVERIFY(bytes.size() <= cap);
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);
}

// The live room's warning carries the command as the room sent it: capped like a reply, the result code kept
// at the end.
void tst_ReplyLog::liveRoomWarningKeepsAtMost64KiB() {
    ManagerFixture f;
    const QString command = QStringLiteral("留").repeated(3 * 1024 * 1024);
    QJsonObject message{{QStringLiteral("cmd"), command}, {QStringLiteral("ret"), 3}};

    f.mgr->onLiveMessage(message);

    const QStringList warnings = f.log.texts(kx::LoglevelWarning);
    QCOMPARE(warnings.size(), 1);
    const QString note =
        QStringLiteral(" [command cut here: %1 characters in all] ret :3").arg(command.size());
    QVERIFY(warnings.at(0).endsWith(note));
    QVERIFY(warnings.at(0).toUtf8().size() <= 64 * 1024);
    QVERIFY(warnings.at(0).toUtf8().size() > 64 * 1024 - 3);
    QCOMPARE(warnings.at(0).left(warnings.at(0).size() - note.size()),
             command.left(warnings.at(0).size() - note.size()));
    QCOMPARE(f.requestsTo(listPath), 0);
}

// The same list again (a refresh storm in a quiet room) is logged by its size and a short hash; a different
// one, and the first one after it, in full. The rows follow every answer as ever. A long answer is compared
// by its hash, made off the GUI thread, and is not kept.
void tst_ReplyLog::repeatedListAnswerIsLoggedBySizeAndHash_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("rows");

    QTest::addRow("short answers, handled at once")
        << readFixture(QStringLiteral("list_three_entries.json"))
        << QStringLiteral(R"({"code":0,"body":{"message_list":[{"msg_id":"new"}]}})") << 3;
    QTest::addRow("long answers, handled over several turns")
        << longListOf(QStringLiteral("x"), longEntries) << longListOf(QStringLiteral("y"), longEntries)
        << longEntries;
}

void tst_ReplyLog::repeatedListAnswerIsLoggedBySizeAndHash() {
    QFETCH(QString, answer);
    QFETCH(QString, other);
    QFETCH(int, rows);
    ManagerFixture f;
    const QString head = QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: 0, Data: ");
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(answer.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    const QString repeated =
        head +
        QStringLiteral("same as the previous answer: %1 characters, SHA-1 %2").arg(answer.size()).arg(hash);

    const QStringList answers{answer, answer, answer, other, answer};
    const QList<bool> repeats{false, true, true, false, false};
    for (int i = 0; i < answers.size(); ++i) {
        f.log.clear();
        f.mgr->getAllCoinNote();
        f.answerLast(listPath, 0, answers.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(!f.log.texts().filter(head).isEmpty(), longWaitMs);
        const QString record = f.log.texts().filter(head).value(0);
        if (repeats.at(i))
            QCOMPARE(record, repeated);
        else
            QVERIFY2(record.startsWith(head + answers.at(i).left(2000)), qPrintable(record.left(200)));
    }

    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), rows, longWaitMs);
}

// An answer that comes while a long one is still handled is logged after it, so "the previous answer" is
// the one above it in the log.
void tst_ReplyLog::answersAreLoggedInTheOrderTheyCame() {
    ManagerFixture f;
    const QString head = QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: 0, Data: ");
    const QString longAnswer = longListOf(QStringLiteral("x"), longEntries);
    const QString shortAnswer = listOf({QStringLiteral("m-1")});

    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, longAnswer);
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, shortAnswer);
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, shortAnswer);

    QTRY_COMPARE_WITH_TIMEOUT(f.log.texts().filter(head).size(), 3, longWaitMs);
    const QStringList records = f.log.texts().filter(head);
    QVERIFY(records.at(0).startsWith(head + longAnswer.left(2000)));
    QCOMPARE(records.at(1), head + shortAnswer);
    QVERIFY(records.at(2).startsWith(head + QStringLiteral("same as the previous answer: ")));
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), 1, longWaitMs);
}

// A list every 250 ms for a minute, the same answer each time or a changed one: every request and every
// answer has its record, but changed answers are written in full only a few times a minute and otherwise by
// their size and hash; the next minute writes one in full again.
void tst_ReplyLog::aBusyRoomWritesAFewRecordsAMinute_data() {
    QTest::addColumn<bool>("changing");
    QTest::addRow("the same answer") << false;
    QTest::addRow("a changed answer each time") << true;
}

void tst_ReplyLog::aBusyRoomWritesAFewRecordsAMinute() {
    QFETCH(bool, changing);
    ManagerFixture f;
    const QString head = QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: 0, Data: ");
    const QString call = QStringLiteral("function call: CoinNoteMgr::getAllCoinNote");
    constexpr int lists = 240;
    const int full = ReplyLog::fullAnswersPerMinute;
    const auto answer = [&](int i) {
        f.mgr->getAllCoinNote();
        f.answerLast(listPath, 0, listOf({QStringLiteral("m-%1").arg(changing ? i : 0)}));
    };
    for (int i = 0; i < lists; ++i) {
        answer(i);
        f.clock.advance(250);
    }
    const QStringList firstMinute = f.log.texts();
    QCOMPARE(firstMinute.filter(call).size(), lists);
    const QStringList answers = firstMinute.filter(head);
    QCOMPARE(answers.size(), lists);
    QCOMPARE(answers.filter(head + QStringLiteral("{")).size(), changing ? full : 1);
    QCOMPARE(answers.filter(head + QStringLiteral("a changed answer: ")).size(), changing ? lists - full : 0);
    QCOMPARE(answers.filter(head + QStringLiteral("same as the previous answer: ")).size(),
             changing ? 0 : lists - 1);

    f.log.clear();
    answer(lists);
    QCOMPARE(f.log.texts().filter(head + QStringLiteral("{")).size(), changing ? 1 : 0);
}

QTEST_MAIN(tst_ReplyLog)
#include "tst_replylog.moc"
