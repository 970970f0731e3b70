#include "managertestfixture.h"

#include "coinnotelist.h"
#include "listrequests.h"
#include "recallwatch.h"

#include <QtTest>

// The recall watch through the manager: the room's command, and a recall decided by a successful list as
// done or failed, or told as unknown.
class tst_RecallWatch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recallSendsTheExactCommand_data();
    void recallSendsTheExactCommand();
    void recallIsDecidedOnlyByASuccessfulList_data();
    void recallIsDecidedOnlyByASuccessfulList();
    void failedListsAreFollowedByPacedRefreshesUntilUnknown();
    void listDecidesOnlyTheRecallsSentBeforeIt_data();
    void listDecidesOnlyTheRecallsSentBeforeIt();
};

void tst_RecallWatch::init() {
    clearToast();
}

// The exact bytes: keys in this order, compact, the texts escaped as JSON so that an id cannot add members.
void tst_RecallWatch::recallSendsTheExactCommand_data() {
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("plain") << "a1"
                           << "tk-1"
                           << QByteArray(
                                  R"({"accessToken":"tk-1","cmd":"recallMsg","msgId":"a1","msgType":1})");
    QTest::addRow("empty id") << ""
                              << "tk-1"
                              << QByteArray(
                                     R"({"accessToken":"tk-1","cmd":"recallMsg","msgId":"","msgType":1})");
    QTest::addRow("empty token") << "a1"
                                 << ""
                                 << QByteArray(
                                        R"({"accessToken":"","cmd":"recallMsg","msgId":"a1","msgType":1})");
    QTest::addRow("id with quote and Chinese")
        << QStringLiteral("a\",\"msgType\":2,\"x\":\"留") << "tk-1"
        << QStringLiteral(
               R"({"accessToken":"tk-1","cmd":"recallMsg","msgId":"a\",\"msgType\":2,\"x\":\"留","msgType":1})")
               .toUtf8();
}

void tst_RecallWatch::recallSendsTheExactCommand() {
    QFETCH(QString, msgId);
    QFETCH(QString, token);
    QFETCH(QByteArray, bytes);
    ManagerFixture f;
    net().setAccount(QStringLiteral("815"), token);
    f.dialog()->setMessageList(twoRecords());

    f.mgr->recallMessage(msgId);

    QCOMPARE(f.hub->fires.size(), 1);
    QCOMPARE(f.hub->fires.at(0).kind, 0);
    QCOMPARE(f.hub->fires.at(0).eventId, 15002);
    QCOMPARE(f.hub->fires.at(0).mode, 2);
    QCOMPARE(f.hub->firedMessage(0).toUtf8(), bytes);
    QCOMPARE(net().tokenReads(), 1);
    // Nothing else: no request, no row change, and above all no log record that could carry the token.
    QVERIFY(net().requests().isEmpty());
    QVERIFY(f.log.records().isEmpty());
    QCOMPARE(f.listWidget()->count(), 2);
}

// The window shows m-1 and m-2 and the streamer recalls (steps with "recall"). Only a successful list
// decides: one without the message says done (the row goes, no toast); one that still holds it says failed,
// but only five seconds or more after the command, since an earlier one may have been made before the room
// acted. Failed ("fails", HTTP 500) and refused ("refused") lists decide nothing (refreshes go on); thirty
// seconds without a decision tell the streamer the outcome is unknown, and the row stays marked until a list
// decides. Each recall keeps clocks of its own.
void tst_RecallWatch::recallIsDecidedOnlyByASuccessfulList_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("toasts"); // after each step; "" for none
    QTest::addColumn<QStringList>("marked"); // the rows marked "删除中…" after each step

    const QString failed = QStringLiteral("删除失败，请稍后重试");
    const QString unknown = QStringLiteral("无法确认删除结果，请稍后查看");
    // The first failed refresh of an opening says so, as every failed refresh does.
    const QString network = networkTip;
    QTest::addRow("a list without it") << QStringList{"recall m-1", "list m-2", "wait 30000"}
                                       << QStringList{"", "", ""} << QStringList{"m-1", "", ""};
    QTest::addRow("announced, but the list still holds it in the first seconds, and after five")
        << QStringList{"recall m-1", "announced", "list m-1 m-2", "wait 5000", "list m-1 m-2"}
        << QStringList{"", "", "", "", failed} << QStringList{"m-1", "m-1", "m-1", "m-1", ""};
    QTest::addRow("refreshes fail past five seconds, then a list without it")
        << QStringList{"recall m-1", "announced", "fails",    "wait 250", "fails",
                       "wait 5000",  "refused",   "wait 250", "list m-2"}
        << QStringList{"", "", network, "", "", "", "", "", ""}
        << QStringList{"m-1", "m-1", "m-1", "m-1", "m-1", "m-1", "m-1", "m-1", ""};
    QTest::addRow("no successful list in thirty seconds, then one still holding it")
        << QStringList{"recall m-1", "fails", "wait 29999", "wait 1", "list m-1 m-2"}
        << QStringList{"", network, "", unknown, failed} << QStringList{"m-1", "m-1", "m-1", "m-1", ""};
    QTest::addRow("unknown, then a list without it")
        << QStringList{"recall m-1", "wait 30000", "wait 30000", "list m-2"}
        << QStringList{"", unknown, "", ""} << QStringList{"m-1", "m-1", "m-1", ""};
    QTest::addRow("each recall its own clock")
        << QStringList{"recall m-1", "wait 3000", "recall m-2", "list m-1", "wait 2000", "list m-1"}
        << QStringList{"", "", "", "", "", failed} << QStringList{"m-1", "m-1", "m-1 m-2", "m-1", "m-1", ""};
    QTest::addRow("the same message twice, both done")
        << QStringList{"recall m-1", "recall m-1", "list m-2", "wait 30000"} << QStringList{"", "", "", ""}
        << QStringList{"m-1", "m-1", "", ""};
}

void tst_RecallWatch::recallIsDecidedOnlyByASuccessfulList() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, toasts);
    QFETCH(QStringList, marked);
    QCOMPARE(steps.size(), toasts.size());
    QCOMPARE(steps.size(), marked.size());
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2")}));
    auto* list = qobject_cast<CoinNoteList*>(f.listWidget());
    QVERIFY(list);

    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        clearToast();
        if (step.startsWith(QLatin1String("recall "))) {
            f.mgr->recallMessage(step.mid(7));
        } else if (step.startsWith(QLatin1String("wait "))) {
            f.clock.advance(step.mid(5).toInt());
        } else if (step == QLatin1String("announced")) {
            f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
            f.clock.advance(250);
        } else {
            if (pendingListRequests() == 0)
                f.mgr->getAllCoinNote();
            if (step == QLatin1String("fails"))
                f.answerLast(listPath, 500, QStringLiteral("HTTP 500"));
            else if (step == QLatin1String("refused"))
                f.answerLast(listPath, 0, QStringLiteral(R"({"code":5,"message":"busy"})"));
            else
                f.answerLast(listPath, 0, listOf(step.mid(5).split(QLatin1Char(' '))));
        }
        const QString where = QStringLiteral("after step %1 (%2)").arg(i).arg(step);
        QVERIFY2(toastText() == toasts.at(i), qPrintable(where + ": toast \"" + toastText() + '"'));
        QStringList markedNow;
        for (const QString& id : {QStringLiteral("m-1"), QStringLiteral("m-2")}) {
            if (list->isRecallPending(id))
                markedNow.append(id);
        }
        QVERIFY2(markedNow.join(QLatin1Char(' ')) == marked.at(i),
                 qPrintable(where + ": marked " + markedNow.join(QLatin1Char(' '))));
        // At most one list request out at any time, however the recalls and failures ask.
        QVERIFY(pendingListRequests() <= 1);
    }
}

// Failed lists while a recall waits bring the next one, paced as the room's announcements are, until the
// recall's thirty seconds; after them the list is asked for every thirty seconds, and the failing server is
// not hammered.
void tst_RecallWatch::failedListsAreFollowedByPacedRefreshesUntilUnknown() {
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1")}));
    f.mgr->recallMessage(QStringLiteral("m-1"));
    f.mgr->getAllCoinNote();
    int waited = 0;
    while (waited < RecallWatch::unknownMs - ListRequests::notificationPaceMs) {
        QCOMPARE(pendingListRequests(), 1);
        f.answerLast(listPath, 500, QStringLiteral("HTTP 500"));
        QCOMPARE(pendingListRequests(), 0);
        f.clock.advance(ListRequests::notificationPaceMs - 1);
        QCOMPARE(pendingListRequests(), 0);
        f.clock.advance(1);
        waited += ListRequests::notificationPaceMs;
    }
    QCOMPARE(pendingListRequests(), 1);
    f.answerLast(listPath, 500, QStringLiteral("HTTP 500"));
    // The thirty seconds are up: told, and asked again at once.
    f.clock.advance(ListRequests::notificationPaceMs);
    QCOMPARE(toastText(), QStringLiteral("无法确认删除结果，请稍后查看"));
    QCOMPARE(pendingListRequests(), 1);
    const int before = f.requestsTo(listPath);
    f.answerLast(listPath, 500, QStringLiteral("HTTP 500"));
    f.clock.advance(RecallWatch::unknownMs - 1);
    QCOMPARE(f.requestsTo(listPath), before);
    f.clock.advance(1);
    QCOMPARE(f.requestsTo(listPath), before + 1);
    // A list decides at last; nothing is asked for after it.
    f.answerLast(listPath, 0, listOf({}));
    QVERIFY(!qobject_cast<CoinNoteList*>(f.listWidget())->isRecallPending(QStringLiteral("m-1")));
    f.clock.advance(10 * RecallWatch::unknownMs);
    QCOMPARE(f.requestsTo(listPath), before + 1);
}

// The watch on its own: recalls of m-1 and m-2 at once, then a list that came after the first one (upTo 1)
// or after both (upTo 2), holding the ids given. A recall sent before the list and missing from it is done
// at once; a list made after a recall was sent and still holding it decides only from the fifth second;
// the rest wait, and at the fifth second each undecided recall asks for a list.
void tst_RecallWatch::listDecidesOnlyTheRecallsSentBeforeIt_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("upTo");
    QTest::addColumn<int>("doneAtOnce");
    QTest::addColumn<int>("failedAfterFive"); // the same list again at the fifth second
    QTest::addColumn<bool>("waitsUpToBoth");  // after the first list

    QTest::addRow("a list after the first, without either") << QStringList{} << 1 << 1 << 0 << true;
    QTest::addRow("a list after both, without either") << QStringList{} << 2 << 2 << 0 << false;
    QTest::addRow("a list after both, still holding m-2") << QStringList{"m-2"} << 2 << 1 << 1 << true;
    QTest::addRow("a list after both, holding both") << QStringList{"m-1", "m-2"} << 2 << 0 << 2 << true;
    QTest::addRow("a list after the first, holding both") << QStringList{"m-1", "m-2"} << 1 << 0 << 1 << true;
}

void tst_RecallWatch::listDecidesOnlyTheRecallsSentBeforeIt() {
    QFETCH(QStringList, listed);
    QFETCH(int, upTo);
    QFETCH(int, doneAtOnce);
    QFETCH(int, failedAfterFive);
    QFETCH(bool, waitsUpToBoth);
    QObject context;
    FakeClock clock;
    QMap<RecallWatch::Outcome, int> told;
    int listsAsked = 0;
    RecallWatch::Hooks hooks;
    hooks.told = [&told](const QString&, RecallWatch::Outcome outcome) { ++told[outcome]; };
    hooks.needList = [&listsAsked] { ++listsAsked; };
    RecallWatch watch(&context, hooks);

    watch.watch(QStringLiteral("m-1"));
    watch.watch(QStringLiteral("m-2"));
    QCOMPARE(int(watch.lastSent()), 2);
    const QSet<QString> ids(listed.begin(), listed.end());
    watch.confirm(ids, quint64(upTo));
    QCOMPARE(told.value(RecallWatch::Outcome::Done), doneAtOnce);
    QCOMPARE(told.value(RecallWatch::Outcome::Failed), 0);
    QCOMPARE(watch.waitsUpTo(2), waitsUpToBoth);

    clock.advance(RecallWatch::confirmMs - 1);
    QCOMPARE(listsAsked, 0);
    clock.advance(1);
    QCOMPARE(listsAsked, 2 - doneAtOnce);
    watch.confirm(ids, quint64(upTo));
    QCOMPARE(told.value(RecallWatch::Outcome::Failed), failedAfterFive);
    QCOMPARE(told.value(RecallWatch::Outcome::Unknown), 0);
    // What the list could not decide (sent after it) is told as unknown at its thirtieth second.
    clock.advance(RecallWatch::unknownMs - RecallWatch::confirmMs);
    QCOMPARE(told.value(RecallWatch::Outcome::Unknown), 2 - doneAtOnce - failedAfterFive);
    QCOMPARE(watch.watches(QStringLiteral("m-2")), upTo == 1);
    QVERIFY(!watch.watches(QStringLiteral("m-1")));
}

QTEST_MAIN(tst_RecallWatch)
#include "tst_recallwatch.moc"
