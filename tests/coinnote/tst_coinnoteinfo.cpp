/*
 * Checks how a list entry sent by the server becomes a CoinNoteInfo, first in isolation and then
 * through the manager. The table-driven test parses one JSON text per row, passes the object to
 * CoinNoteInfo::fromJson and compares the fields. The other test wraps a fixture's entries in a
 * reply, hands it to CoinNoteMgr::onGetAllCoinNoteResult and reads the outcome from the dialog's
 * row widgets and the downloads FakeNetrove recorded. That fake is a shared instance, so it is
 * reset and given an account before the manager is built.
 */
#include "coinnoteinfo.h"

#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnoteitemwdg.h"
#include "coinnotemgr.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "privatetempdir.h"
#include "rowid.h"

#include "coinnotelist.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QWidget>
#include <QtTest>

#include <memory>

class tst_CoinNoteInfo : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: the one ending in _data builds the table, then the
    // other runs once per row. Rename both together.
    void entryMembersReadLeniently_data();
    void entryMembersReadLeniently();
    void listKeepsServerOrderDuplicatesAndNonObjects();

private:
    // The manager's avatar cache lives under the temporary location; keep it in a folder of this run.
    PrivateTempDir tempDir;
};

// One row per way the server may send a member: the strict types are read, everything else falls back to
// the empty text or 0. The number edges are where a careless toInt() would accept or wrap a value.
void tst_CoinNoteInfo::entryMembersReadLeniently_data() {
    // QFETCH and QTEST find columns by these strings, and the values streamed into a row must
    // follow this order and these types. The order differs from that of the members in the JSON
    // texts.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("userImg");
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("coins");

    // All six values differ, so two members read into each other's field would show up here.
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
    // The number is not turned into the text "12", and the bad member does not stop its neighbour
    // coins from being read.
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
    // A fraction is rejected as a whole: 12.5 gives 0, neither 12 nor 13.
    QTest::addRow("coins a fraction") << R"({"coins":12.5})"
                                      << ""
                                      << ""
                                      << ""
                                      << "" << 0 << 0;
    // JSON has a single number type, so 3.0 is the same value as 3 and counts as whole.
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
    // Wrapping would give -2147483648 and clamping 2147483647; the expected 0 rules out both.
    QTest::addRow("coins one past the int maximum") << R"({"coins":2147483648})"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "" << 0 << 0;
    // Spelled as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not yield an int expression.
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
    // Converting a double this far out of range to int is undefined in C++, so the range has to be
    // tested before the conversion.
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
    // A bool is not a number here: true must give 0, not 1.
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

void tst_CoinNoteInfo::entryMembersReadLeniently() {
    QFETCH(QString, entry);
    const QJsonDocument document = QJsonDocument::fromJson(entry.toUtf8());
    // Text that fails to parse yields a null document, whose object() is empty. Without this check
    // a mistyped row that expects only defaults would pass.
    QVERIFY2(document.isObject(), qPrintable(entry));

    const CoinNoteInfo info = CoinNoteInfo::fromJson(document.object());

    QTEST(info.msgId, "msgId");
    QTEST(info.msg, "msg");
    QTEST(info.userName, "userName");
    QTEST(info.userImg, "userImg");
    QTEST(info.userId, "userId");
    QTEST(info.coins, "coins");
    // The avatar path is not taken from the entry; it stays empty even in the row that has a
    // user_img.
    QVERIFY(info.avatarPath.isEmpty());
}

// The entries of a list reply as the manager's list handler turns them into records: every entry gives one,
// in the server's order, duplicates included, and an entry that is no object gives a record with nothing
// filled in. Seen where the records go: the rows of the dialog and the picture downloads.
void tst_CoinNoteInfo::listKeepsServerOrderDuplicatesAndNonObjects() {
    QFile file(QStringLiteral(COINNOTE_TEST_SRCDIR "/fixtures/entries_mixed.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    // Guards the fixed indexes 0 to 5 used below; a fixture that fails to parse would give an
    // empty array and stop here.
    QCOMPARE(entries.size(), 6);
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("message_list"), entries}}}};

    FakeNetrove& net = FakeNetrove::instance();
    net.reset();
    net.setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
    QWidget window;
    // The manager gets only a raw pointer to the plugin. Window and plugin are declared before it,
    // so both are destroyed after it.
    auto plugin = std::make_shared<CoinNote>();
    plugin->setEventHub(std::make_shared<FakeLiveEventHub>());
    CoinNoteMgr mgr(plugin.get());
    mgr.initDialog(&window);
    auto* dialog = window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // The handler is called directly with the reply text, so no request has to be made first.
    mgr.onGetAllCoinNoteResult(0, QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)), 0);

    auto* list = dialog->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
    QTRY_COMPARE(list->count(), 6);
    const QList<FakeNetrove::DownloadCall> downloads = net.downloads();
    // One download per record: the repeated entry is not merged with its twin, and records without
    // a picture address are counted too.
    QCOMPARE(downloads.size(), 6);
    QList<CoinNoteItemWdg*> rows;
    for (int i = 0; i < list->count(); ++i) {
        // Each row is scrolled into view and its widget waited for, as it need not exist earlier.
        // The pointers are read only after the last scroll, so a widget must still show its own
        // record by then.
        list->scrollTo(list->model()->index(i, 0));
        QTRY_VERIFY(list->indexWidget(list->model()->index(i, 0)));
        rows.append(qobject_cast<CoinNoteItemWdg*>(list->indexWidget(list->model()->index(i, 0))));
        QVERIFY(rows.last());
    }
    const auto message = [&rows](int i) {
        return rows.at(i)->findChild<QLabel*>(QStringLiteral("lbMsg"))->text();
    };
    const auto coins = [&rows](int i) {
        return rows.at(i)->findChild<QLabel*>(QStringLiteral("lbCoin"))->text();
    };
    // Only the file name is compared, because the folder changes from run to run.
    const auto payerFile = [&downloads](int i) { return QFileInfo(downloads.at(i).localPath).fileName(); };

    QCOMPARE(idOfRow(rows.at(0)), QStringLiteral("m-1"));
    QCOMPARE(idOfRow(rows.at(2)), QStringLiteral("m-1"));
    QCOMPARE(idOfRow(rows.at(5)), QStringLiteral("m-3"));
    QCOMPARE(message(0), QStringLiteral("first"));
    QCOMPARE(message(5), QStringLiteral("third"));
    QCOMPARE(downloads.at(0).url, QStringLiteral("http://img.example/815.png"));
    QCOMPARE(payerFile(0), QStringLiteral("815.png"));
    QCOMPARE(downloads.at(5).url, QString());
    QCOMPARE(payerFile(5), QStringLiteral("9.png"));
    // A number, a string and null each still give a record, with nothing filled in.
    for (int i : {1, 3, 4}) {
        QVERIFY(idOfRow(rows.at(i)).isEmpty());
        QVERIFY(message(i).isEmpty());
        QCOMPARE(payerFile(i), QStringLiteral("0.png"));
        // The amount sits inside markup, so the match is bounded on both sides: an amount of 100
        // would read "&nbsp;100<" and fail.
        QVERIFY2(coins(i).contains(QStringLiteral("&nbsp;0<")), qPrintable(coins(i)));
        QVERIFY(downloads.at(i).url.isEmpty());
    }
}

QTEST_MAIN(tst_CoinNoteInfo)
#include "tst_coinnoteinfo.moc"
