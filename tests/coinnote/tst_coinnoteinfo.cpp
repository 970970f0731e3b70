#include "coinnoteinfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TstCoinNoteInfo : public QObject {
    Q_OBJECT

private slots:
    void entryMembersReadLeniently_data();
    void entryMembersReadLeniently();
    void listKeepsServerOrderDuplicatesAndNonObjects();
};

// One row per way the server may send a member: the strict types are read, everything else falls back to
// the empty text or 0. The number edges are where a careless toInt() would accept or wrap a value.
void TstCoinNoteInfo::entryMembersReadLeniently_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("userImg");
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("coins");

    QTest::addRow("all members well typed")
        << R"({"msg_id":"m1","coins":100,"msg":"hi","user_id":815,"user_img":"http://a/b.png","user_name":"Ann"})"
        << "m1"
        << "hi"
        << "Ann"
        << "http://a/b.png" << 815 << 100;
    QTest::addRow("empty object") << "{}"
                                  << ""
                                  << ""
                                  << ""
                                  << "" << 0 << 0;
    QTest::addRow("msg_id as a number") << R"({"msg_id":12,"coins":5})"
                                        << ""
                                        << ""
                                        << ""
                                        << "" << 0 << 5;
    QTest::addRow("coins as a string") << R"({"coins":"100"})"
                                       << ""
                                       << ""
                                       << ""
                                       << "" << 0 << 0;
    QTest::addRow("coins a fraction") << R"({"coins":12.5})"
                                      << ""
                                      << ""
                                      << ""
                                      << "" << 0 << 0;
    QTest::addRow("coins whole but written with a point") << R"({"coins":3.0})"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "" << 0 << 3;
    QTest::addRow("coins at the int maximum") << R"({"coins":2147483647})"
                                              << ""
                                              << ""
                                              << ""
                                              << "" << 0 << 2147483647;
    QTest::addRow("coins one past the int maximum") << R"({"coins":2147483648})"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "" << 0 << 0;
    QTest::addRow("user_id at the int minimum") << R"({"user_id":-2147483648})"
                                                << ""
                                                << ""
                                                << ""
                                                << "" << int(-2147483647 - 1) << 0;
    QTest::addRow("user_id below the int minimum") << R"({"user_id":-2147483649})"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << 0 << 0;
    QTest::addRow("user_id huge") << R"({"user_id":1e300})"
                                  << ""
                                  << ""
                                  << ""
                                  << "" << 0 << 0;
    QTest::addRow("negative user_id") << R"({"user_id":-7})"
                                      << ""
                                      << ""
                                      << ""
                                      << "" << -7 << 0;
    QTest::addRow("texts null, bool, array, object")
        << R"({"msg_id":null,"msg":true,"user_name":[],"user_img":{}})"
        << ""
        << ""
        << ""
        << "" << 0 << 0;
    QTest::addRow("numbers bool and null") << R"({"user_id":true,"coins":null})"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << 0 << 0;
    QTest::addRow("other members ignored") << R"({"msg":"x","extra":1})"
                                           << ""
                                           << "x"
                                           << ""
                                           << "" << 0 << 0;
}

void TstCoinNoteInfo::entryMembersReadLeniently() {
    QFETCH(QString, entry);
    const QJsonDocument document = QJsonDocument::fromJson(entry.toUtf8());
    QVERIFY2(document.isObject(), qPrintable(entry));

    const CoinNoteInfo info = CoinNoteInfo::fromJson(document.object());

    QTEST(info.msgId, "msgId");
    QTEST(info.msg, "msg");
    QTEST(info.userName, "userName");
    QTEST(info.userImg, "userImg");
    QTEST(info.userId, "userId");
    QTEST(info.coins, "coins");
    QVERIFY(info.avatarPath.isEmpty());
}

void TstCoinNoteInfo::listKeepsServerOrderDuplicatesAndNonObjects() {
    QFile file(QStringLiteral(COINNOTE_TEST_SRCDIR "/fixtures/entries_mixed.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    QCOMPARE(entries.size(), 6);

    QList<CoinNoteInfo> list;
    for (int i = 0; i < entries.size(); ++i)
        list.append(CoinNoteInfo::fromJson(entries.at(i)));

    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(0).msgId, QStringLiteral("m-1"));
    QCOMPARE(list.at(2).msgId, QStringLiteral("m-1"));
    QCOMPARE(list.at(5).msgId, QStringLiteral("m-3"));
    QCOMPARE(list.at(5).userImg, QString());
    // A number, a string and null each still give a record, with nothing filled in.
    for (int i : {1, 3, 4}) {
        QVERIFY(list.at(i).msgId.isEmpty());
        QVERIFY(list.at(i).msg.isEmpty());
        QCOMPARE(list.at(i).userId, 0);
        QCOMPARE(list.at(i).coins, 0);
    }
}

QTEST_GUILESS_MAIN(TstCoinNoteInfo)
#include "tst_coinnoteinfo.moc"
