#include "managertestfixture.h"

#include "listrequests.h"

#include <QtTest>

// The list requests through the manager: one in flight, announcements paced, and a request asked for during a
// long answer sent after it.
class tst_ListRequests : public QObject {
    Q_OBJECT

private slots:
    void init();
    void listRequestsStayOneInFlightAtTheAnnouncementsPace_data();
    void listRequestsStayOneInFlightAtTheAnnouncementsPace();
    void listAskedDuringALongAnswerGoesOutAfterIt();
    void streamersRequestIsTheOneHerRetrySent_data();
    void streamersRequestIsTheOneHerRetrySent();
    void answerStillHandledHoldsTheNextRequest();
};

namespace {

// The requests on their own: a send that numbers each request as the manager does, and an answer in hand
// when the test says.
struct RequestsOnTheirOwn {
    QObject context;
    FakeClock clock;
    quint64 lastSerial = 0;
    bool handling = false;
    ListRequests requests{&context, [this] { requests.sent(++lastSerial); }, [this] { return handling; }};
};

} // namespace

void tst_ListRequests::init() {
    clearToast();
}

// Steps of a busy room, each followed by the number of list requests sent so far. Whatever asks while a list
// request is out makes one refresh wait; the answer (or failure) sends it. A refresh the room announced goes
// out no sooner than 250 ms after the request before it; the opening's, a switch's and the streamer's retry
// go at once. Each answer is a list as long as its request's number, so the rows show whose answer came last.
void tst_ListRequests::listRequestsStayOneInFlightAtTheAnnouncementsPace_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("sent");

    QTest::addRow("many announcements during one exchange: one more request, at the pace")
        << QStringList{"notify",   "notify", "notify", "notify",   "answer",
                       "wait 249", "wait 1", "answer", "wait 1000"}
        << QList<int>{1, 1, 1, 1, 1, 1, 2, 2, 2};
    QTest::addRow("an announcement soon after a request waits out the rest of the pace")
        << QStringList{"notify", "answer", "wait 100", "notify", "wait 149", "wait 1", "answer"}
        << QList<int>{1, 1, 1, 1, 1, 2, 2};
    QTest::addRow("an announcement after the pace goes at once")
        << QStringList{"notify", "answer", "wait 250", "notify", "answer"} << QList<int>{1, 1, 1, 2, 2};
    QTest::addRow("a failed exchange sends the waiting one too")
        << QStringList{"notify", "notify", "fail", "wait 250", "answer"} << QList<int>{1, 1, 1, 2, 2};
    QTest::addRow("the streamer's retry goes at once")
        << QStringList{"notify", "answer", "retry", "answer"} << QList<int>{1, 1, 2, 2};
    QTest::addRow("a retry during an exchange goes right after it")
        << QStringList{"notify", "notify", "retry", "answer", "answer"} << QList<int>{1, 1, 1, 2, 2};
    QTest::addRow("a retry while an announcement waits for the pace goes at once")
        << QStringList{"notify", "answer", "notify", "retry", "wait 250", "answer"}
        << QList<int>{1, 1, 1, 2, 2, 2};
    QTest::addRow("the opening's list goes at once")
        << QStringList{"notify", "answer", "open", "answer"} << QList<int>{1, 1, 2, 2};
    QTest::addRow("an accepted switch's list goes at once")
        << QStringList{"notify", "answer", "switch", "answer"} << QList<int>{1, 1, 2, 2};
}

void tst_ListRequests::listRequestsStayOneInFlightAtTheAnnouncementsPace() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, sent);
    QCOMPARE(steps.size(), sent.size());
    ManagerFixture f;
    int lastAnswered = 0;

    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        if (step == QLatin1String("notify")) {
            f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
        } else if (step.startsWith(QLatin1String("wait "))) {
            f.clock.advance(step.mid(5).toInt());
        } else if (step == QLatin1String("answer") || step == QLatin1String("fail")) {
            QCOMPARE(pendingListRequests(), 1);
            const int ordinal = f.requestsTo(listPath);
            QStringList ids;
            for (int id = 0; id < ordinal; ++id)
                ids << QString::number(id);
            if (step == QLatin1String("fail")) {
                f.answerLast(listPath, -4, QString());
            } else {
                f.answerLast(listPath, 0, listOf(ids));
                lastAnswered = ordinal;
            }
        } else if (step == QLatin1String("retry")) {
            f.mgr->retryList();
        } else if (step == QLatin1String("open")) {
            f.mgr->showDialog();
            f.answerLast(configPath, 0, configOn);
        } else {
            f.mgr->setCoinNoteSwitch(true);
            f.answerLast(switchPath, 0, QStringLiteral(R"({"code":0})"));
        }
        QVERIFY2(f.requestsTo(listPath) == sent.at(i),
                 qPrintable(QStringLiteral("after step %1 (%2): %3 list requests")
                                .arg(i)
                                .arg(step)
                                .arg(f.requestsTo(listPath))));
        QVERIFY(pendingListRequests() <= 1);
    }
    // The rows are the latest list the server gave.
    QCOMPARE(f.listWidget()->count(), lastAnswered);
}

// The list asked for while a long answer is handled goes out once that answer is shown, under the
// one-request rule; the shown list's pictures are asked for meanwhile, each one.
void tst_ListRequests::listAskedDuringALongAnswerGoesOutAfterIt() {
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.mgr->retryList();
    QCOMPARE(f.requestsTo(listPath), 1);

    f.answerLast(listPath, 0, longListOf(QStringLiteral("x"), longEntries));

    QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(listPath), 2, longWaitMs);
    QCOMPARE(pendingListRequests(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(net().downloads().size()), longEntries, longWaitMs);
}

// Causes asked for in turn, "answer" answering the request out; then which requests count as the streamer's
// own (their failures are toasted every time). A retry that waits behind a request out marks the one sent
// for it, even when other causes joined that refresh; the request before, and the ones after, are not hers.
void tst_ListRequests::streamersRequestIsTheOneHerRetrySent_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("byStreamer"); // for requests 1, 2, ...

    QTest::addRow("a retry alone") << QStringList{"retry"} << QList<bool>{true};
    QTest::addRow("the opening's request is not hers") << QStringList{"opening"} << QList<bool>{false};
    QTest::addRow("a retry joining a waiting announcement")
        << QStringList{"opening", "notify", "retry", "answer"} << QList<bool>{false, true};
    QTest::addRow("the next refresh after hers is not hers")
        << QStringList{"retry", "answer", "switch"} << QList<bool>{true, false};
}

void tst_ListRequests::streamersRequestIsTheOneHerRetrySent() {
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, byStreamer);
    RequestsOnTheirOwn own;

    for (const QString& step : steps) {
        if (step == QLatin1String("answer"))
            own.requests.answered(own.lastSerial);
        else
            own.requests.ask(step == QLatin1String("retry")    ? ListRequests::Cause::Retry
                             : step == QLatin1String("notify") ? ListRequests::Cause::Notification
                             : step == QLatin1String("switch") ? ListRequests::Cause::Switch
                                                               : ListRequests::Cause::Opening);
    }

    QCOMPARE(int(own.lastSerial), byStreamer.size());
    for (int i = 0; i < byStreamer.size(); ++i)
        QCOMPARE(own.requests.askedByStreamer(quint64(i + 1)), byStreamer.at(i));
}

// An answer handled over several turns holds the next request until it is done, though no request is out.
void tst_ListRequests::answerStillHandledHoldsTheNextRequest() {
    RequestsOnTheirOwn own;
    own.handling = true;

    own.requests.ask(ListRequests::Cause::Retry);
    QCOMPARE(int(own.lastSerial), 0);

    own.handling = false;
    own.requests.sendIfDue();
    QCOMPARE(int(own.lastSerial), 1);
    QVERIFY(own.requests.askedByStreamer(1));
}

QTEST_MAIN(tst_ListRequests)
#include "tst_listrequests.moc"
