#include "managertestfixture.h"

#include "recallwatch.h"

#include <QtTest>

// The recall watch through the manager: the room's command, and a recall confirmed by a list without it or
// reported.
class tst_RecallWatch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recallSendsTheExactCommand_data();
    void recallSendsTheExactCommand();
    void recallIsConfirmedByAListWithoutItOrReported_data();
    void recallIsConfirmedByAListWithoutItOrReported();
    void listConfirmsOnlyTheRecallsSentBeforeIt_data();
    void listConfirmsOnlyTheRecallsSentBeforeIt();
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

// The window shows m-1 and m-2 and the streamer recalls (steps with "recall"). A recall is done when a list
// without its message comes; a list that still holds it, even after the room announced the recall, is no
// proof. Five seconds after its command went out without that, the streamer is told and the list asked for
// again; each recall keeps its own five seconds.
void tst_RecallWatch::recallIsConfirmedByAListWithoutItOrReported_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("toasts"); // after each step; "" for none

    const QString failed = QStringLiteral("删除失败，请稍后重试");
    QTest::addRow("a list without it in time")
        << QStringList{"recall m-1", "list m-2", "wait 5000"} << QStringList{"", "", ""};
    QTest::addRow("no list within five seconds")
        << QStringList{"recall m-1", "wait 4999", "wait 1", "wait 10000"} << QStringList{"", "", failed, ""};
    QTest::addRow("the room announced it, but the list still holds it")
        << QStringList{"recall m-1", "announced", "list m-1 m-2", "wait 5000"}
        << QStringList{"", "", "", failed};
    QTest::addRow("each recall its own clock")
        << QStringList{"recall m-1", "wait 3000", "recall m-2", "list m-2", "wait 2000", "wait 3000"}
        << QStringList{"", "", "", "", "", failed};
    QTest::addRow("the same message twice, both confirmed")
        << QStringList{"recall m-1", "recall m-1", "list m-2", "wait 5000"} << QStringList{"", "", "", ""};
}

void tst_RecallWatch::recallIsConfirmedByAListWithoutItOrReported() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, toasts);
    QCOMPARE(steps.size(), toasts.size());
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2")}));

    int listRequests = f.requestsTo(listPath);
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
            f.answerLast(listPath, 0, listOf(step.mid(5).split(QLatin1Char(' '))));
        }
        const bool reported = !toasts.at(i).isEmpty();
        QVERIFY2(
            toastText() == toasts.at(i),
            qPrintable(QStringLiteral("after step %1 (%2): toast \"%3\"").arg(i).arg(step, toastText())));
        // A report asks for the list again; the row stays until a list without it.
        if (reported) {
            QCOMPARE(f.requestsTo(listPath), listRequests + 1);
            QCOMPARE(pendingListRequests(), 1);
            QVERIFY(f.listWidget()->count() >= 1);
        }
        listRequests = f.requestsTo(listPath);
    }
}

// The watch on its own: recalls of m-1 and m-2, then a list that came after the first one (upTo 1) or after
// both (upTo 2), holding the ids given. Only a recall sent before the list and missing from it is done; the
// others are reported when their five seconds are up, each once.
void tst_RecallWatch::listConfirmsOnlyTheRecallsSentBeforeIt_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("upTo");
    QTest::addColumn<int>("reported");
    QTest::addColumn<bool>("waitsUpToBoth"); // afterwards

    QTest::addRow("a list after the first, without either") << QStringList{} << 1 << 1 << true;
    QTest::addRow("a list after both, without either") << QStringList{} << 2 << 0 << false;
    QTest::addRow("a list after both, still holding m-2") << QStringList{"m-2"} << 2 << 1 << true;
    QTest::addRow("a list after both, holding both") << QStringList{"m-1", "m-2"} << 2 << 2 << true;
}

void tst_RecallWatch::listConfirmsOnlyTheRecallsSentBeforeIt() {
    QFETCH(QStringList, listed);
    QFETCH(int, upTo);
    QFETCH(int, reported);
    QFETCH(bool, waitsUpToBoth);
    QObject context;
    FakeClock clock;
    int unconfirmed = 0;
    RecallWatch watch(&context, [&unconfirmed] { ++unconfirmed; });

    watch.watch(QStringLiteral("m-1"));
    watch.watch(QStringLiteral("m-2"));
    QCOMPARE(int(watch.lastSent()), 2);
    const QStringList& ids = listed;
    watch.confirm(QSet<QString>(ids.begin(), ids.end()), quint64(upTo));

    QCOMPARE(watch.waitsUpTo(2), waitsUpToBoth);
    clock.advance(RecallWatch::confirmMs - 1);
    QCOMPARE(unconfirmed, 0);
    clock.advance(1);
    QCOMPARE(unconfirmed, reported);
    QVERIFY(!watch.waitsUpTo(2));
}

QTEST_MAIN(tst_RecallWatch)
#include "tst_recallwatch.moc"
