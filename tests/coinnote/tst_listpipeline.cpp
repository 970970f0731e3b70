#include "managertestfixture.h"

#include "coinnotelist.h"

#include <QtTest>

#include <functional>

// The list pipeline through the manager: an older answer never replaces a newer one, a long answer confirms
// only the recalls sent before it, and deleting the manager drops a long answer.
class tst_ListPipeline : public QObject {
    Q_OBJECT

private slots:
    void init();
    void olderListAnswerNeverReplacesANewerOne_data();
    void olderListAnswerNeverReplacesANewerOne();
    void longListConfirmsOnlyTheRecallsSentBeforeIt_data();
    void longListConfirmsOnlyTheRecallsSentBeforeIt();
    void destructionDuringALongAnswerDropsIt_data();
    void destructionDuringALongAnswerDropsIt();
};

void tst_ListPipeline::init() {
    clearToast();
}

// Two list requests in flight, answered in either order (the manager's own triggers keep one in flight; its
// list operation, called twice, sends two). In order, the last answer decides as ever; an older answer that
// arrives after a newer one was shown would bring back a recalled message, so it is dropped, downloads and
// all. A newer answer that failed was never shown, so an older one still counts. A newer list shown while the
// older one's pictures are still being asked takes the place of the rest: the older one's asked come first,
// in its order, and the newer one's last.
void tst_ListPipeline::olderListAnswerNeverReplacesANewerOne_data() {
    QTest::addColumn<bool>("newerFirst");
    QTest::addColumn<int>("newerCode");
    // The older answer is long enough to be handled over several turns.
    QTest::addColumn<bool>("olderLong");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("downloads");
    // downloads is the most: the newer list may come before all of the older one's are asked.
    QTest::addColumn<bool>("atMost");

    QTest::addRow("in order") << false << 0 << false << 1 << 4 << false;
    QTest::addRow("newer answered first") << true << 0 << false << 1 << 1 << false;
    QTest::addRow("newer failed first") << true << -4 << false << 3 << 3 << false;
    QTest::addRow("in order, the older long") << false << 0 << true << 1 << longEntries + 1 << true;
    QTest::addRow("newer answered first, the older long") << true << 0 << true << 1 << 1 << false;
    QTest::addRow("newer failed first, the older long")
        << true << -4 << true << longEntries << longEntries << false;
}

void tst_ListPipeline::olderListAnswerNeverReplacesANewerOne() {
    QFETCH(bool, newerFirst);
    QFETCH(int, newerCode);
    QFETCH(bool, olderLong);
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.mgr->getAllCoinNote();
    QCOMPARE(f.requestsTo(listPath), 2);
    const QString newer = QStringLiteral(R"({"code":0,"body":{"message_list":[{"msg_id":"new"}]}})");
    const QString older = olderLong ? longListOf(QStringLiteral("old"), longEntries)
                                    : readFixture(QStringLiteral("list_three_entries.json"));

    if (newerFirst) {
        net().completeRequest(1, newerCode, newer);
        net().completeRequest(0, 0, older);
    } else {
        net().completeRequest(0, 0, older);
        net().completeRequest(1, newerCode, newer);
    }

    QFETCH(int, rows);
    QFETCH(int, downloads);
    QFETCH(bool, atMost);
    if (!atMost) {
        QTRY_COMPARE_WITH_TIMEOUT(int(net().downloads().size()), downloads, longWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), rows, longWaitMs);
        return;
    }
    // The newer entry names no picture; the older ones all do.
    QTRY_VERIFY_WITH_TIMEOUT(!net().downloads().isEmpty() && net().downloads().last().url.isEmpty(),
                             longWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), rows, longWaitMs);
    const QList<FakeNetrove::DownloadCall> asked = net().downloads();
    QVERIFY(asked.size() <= downloads);
    for (int i = 0; i + 1 < asked.size(); ++i)
        QCOMPARE(asked.at(i).url, QStringLiteral("http://img.example/%1.png").arg(i));
}

// A recall is decided only by a list that came after it: a long answer still being handled when the
// streamer recalls was read before the recall, even if it lacks the message. That recall still waits at its
// fifth second, and asks for a list then.
void tst_ListPipeline::longListConfirmsOnlyTheRecallsSentBeforeIt_data() {
    QTest::addColumn<bool>("recallFirst");
    QTest::addColumn<bool>("stillWaits");

    QTest::addRow("recalled before the answer came") << true << false;
    QTest::addRow("recalled while the answer is handled") << false << true;
}

void tst_ListPipeline::longListConfirmsOnlyTheRecallsSentBeforeIt() {
    QFETCH(bool, recallFirst);
    QFETCH(bool, stillWaits);
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2")}));
    f.mgr->getAllCoinNote();
    if (recallFirst)
        f.mgr->recallMessage(QStringLiteral("m-1"));
    f.answerLast(listPath, 0, longListOf(QStringLiteral("x"), longEntries));
    if (!recallFirst)
        f.mgr->recallMessage(QStringLiteral("m-1"));
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), longEntries, longWaitMs);
    clearToast();

    f.clock.advance(5000);

    QCOMPARE(qobject_cast<CoinNoteList*>(f.listWidget())->isRecallPending(QStringLiteral("m-1")), stillWaits);
    QCOMPARE(pendingListRequests(), stillWaits ? 1 : 0);
    QCOMPARE(toastText(), QString());
}

// The manager deleted while a long answer waits for the worker, while it is parsed there (its log record,
// written once its hash is made, is in) or while its records are made: the result is dropped, nothing runs
// on the deleted manager, and no download is left. The parse gives up at its next piece, so the deletion
// does not wait for the rest of it.
void tst_ListPipeline::destructionDuringALongAnswerDropsIt_data() {
    QTest::addColumn<QString>("stage");

    QTest::addRow("before it is parsed") << QStringLiteral("answered");
    QTest::addRow("while it is parsed") << QStringLiteral("logged");
    QTest::addRow("while its records are made") << QStringLiteral("downloading");
}

void tst_ListPipeline::destructionDuringALongAnswerDropsIt() {
    QFETCH(QString, stage);
    constexpr int entries = 50000;
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, longListOf(QStringLiteral("x"), entries));
    const QString head = QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: 0");
    // Turn by turn, so that the stage is caught as soon as it is reached.
    const auto waitFor = [](const std::function<bool()>& reached) {
        QDeadlineTimer limit(longWaitMs);
        while (!reached() && !limit.hasExpired())
            QCoreApplication::processEvents();
        return reached();
    };
    if (stage == QLatin1String("logged")) {
        QVERIFY(waitFor([&f, &head] { return !f.log.texts().filter(head).isEmpty(); }));
        QVERIFY(net().downloads().isEmpty());
    }
    if (stage == QLatin1String("downloading")) {
        QVERIFY(waitFor([] { return !net().downloads().isEmpty(); }));
        QVERIFY(net().downloads().size() < entries);
    }
    QPointer<CoinNoteDlg> dialog = f.dialog();
    const int downloads = int(net().downloads().size());

    f.mgr.reset();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();

    QVERIFY(dialog.isNull());
    QCOMPARE(net().liveDownloaders(), 0);
    QCOMPARE(int(net().downloads().size()), downloads);
}

QTEST_MAIN(tst_ListPipeline)
#include "tst_listpipeline.moc"
