#include "answerorder.h"

#include <QStringList>
#include <QVector>
#include <QtTest>

class tst_AnswerOrder : public QObject {
    Q_OBJECT

private slots:
    void answersWeighedByTheOrderTheirRequestsWentOut_data();
    void answersWeighedByTheOrderTheirRequestsWentOut();
    void switchIsShownKnownOnlyAfterAConfigurationAnswer_data();
    void switchIsShownKnownOnlyAfterAConfigurationAnswer();
};

// Each row is a sequence of requests going out ("config", "list", "switch on", "switch off") and of answers
// to them, named by the request's place in the sequence ("#2"), each answer with what it means for the
// window: a configuration answer "moves" the switch or leaves it ("stays"), or is "dropped" as an earlier
// opening's; a list is "shown" or "stale"; a switch answer "waits" for a later click, or shows a state,
// "accepted" when the server took that very request. The rows are the orders in which answers overtake each
// other and the clicks between a request and its answer.
void tst_AnswerOrder::answersWeighedByTheOrderTheirRequestsWentOut_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<bool>("knownOn");

    QTest::addRow("configuration on") << QStringList{"config", "#1 on"} << QStringList{"moves"} << true;
    QTest::addRow("configuration off") << QStringList{"config", "#1 off"} << QStringList{"moves"} << false;
    QTest::addRow("asked before a click, answered after it")
        << QStringList{"config", "switch on", "#1 off"} << QStringList{"stays"} << false;
    QTest::addRow("asked after a click")
        << QStringList{"switch off", "config", "#2 on"} << QStringList{"moves"} << true;
    // Each opening asks again; only the latest question's answer may act.
    QTest::addRow("two configurations, the older answered last")
        << QStringList{"config", "config", "#2 on", "#1 off"} << QStringList{"moves", "dropped"} << true;
    QTest::addRow("two configurations, the older answered first")
        << QStringList{"config", "config", "#1 off", "#2 on"} << QStringList{"dropped", "moves"} << true;

    QTest::addRow("lists in order") << QStringList{"list", "list", "#1", "#2"}
                                    << QStringList{"shown", "shown"} << false;
    QTest::addRow("newer list first")
        << QStringList{"list", "list", "#2", "#1"} << QStringList{"shown", "stale"} << false;
    // A list that failed was never shown, so an older one still counts: only answers that were shown are
    // given to the order.
    QTest::addRow("newer list failed") << QStringList{"list", "list", "#1"} << QStringList{"shown"} << false;

    QTest::addRow("first click accepted")
        << QStringList{"switch on", "#1 accepted"} << QStringList{"shows on, accepted"} << true;
    QTest::addRow("first click refused: the state before it")
        << QStringList{"switch on", "#1 refused"} << QStringList{"shows off"} << false;
    QTest::addRow("first click unreadable: the state before it")
        << QStringList{"switch off", "#1 unreadable"} << QStringList{"shows on"} << true;
    QTest::addRow("unreadable after a known state keeps it")
        << QStringList{"config", "#1 on", "switch off", "#2 unreadable"} << QStringList{"moves", "shows on"}
        << true;
    QTest::addRow("two clicks answered in order")
        << QStringList{"switch on", "switch off", "#1 accepted", "#2 accepted"}
        << QStringList{"waits", "shows off, accepted"} << false;
    QTest::addRow("two clicks, the later refused first")
        << QStringList{"switch on", "switch off", "#2 refused", "#1 accepted"}
        << QStringList{"shows off", "shows on, accepted"} << true;
    QTest::addRow("two clicks, the later accepted first")
        << QStringList{"switch on", "switch off", "#2 accepted", "#1 accepted"}
        << QStringList{"shows off, accepted", "shows off"} << false;
    QTest::addRow("an older configuration between click and answer")
        << QStringList{"config", "switch on", "#1 off", "#2 accepted"}
        << QStringList{"stays", "shows on, accepted"} << true;
    // Asked after the click, the read may still have been served before the switch took effect: an accepted
    // switch is the newer word.
    QTest::addRow("a newer configuration between click and answer")
        << QStringList{"switch on", "config", "#2 off", "#1 accepted"}
        << QStringList{"moves", "shows on, accepted"} << true;
    QTest::addRow("a refusal older than a newer configuration")
        << QStringList{"switch on", "config", "#2 on", "#1 refused"} << QStringList{"moves", "shows on"}
        << true;
}

void tst_AnswerOrder::answersWeighedByTheOrderTheirRequestsWentOut() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    AnswerOrder order;
    struct Sent {
        QString kind;
        quint64 serial;
        bool on;
    };
    QVector<Sent> sent;
    QStringList seen;

    for (const QString& step : steps) {
        if (step == QLatin1String("config")) {
            sent.append({step, order.configSent(), false});
        } else if (step == QLatin1String("list")) {
            sent.append({step, order.listSent(), false});
        } else if (step.startsWith(QLatin1String("switch "))) {
            const bool on = step.endsWith(QLatin1String(" on"));
            sent.append({QStringLiteral("switch"), order.switchSent(on), on});
        } else {
            const QStringList parts = step.mid(1).split(QLatin1Char(' '));
            const Sent& request = sent.at(parts.at(0).toInt() - 1);
            if (request.kind == QLatin1String("config") && !order.isLatestConfig(request.serial)) {
                seen << QStringLiteral("dropped");
            } else if (request.kind == QLatin1String("config")) {
                seen << (order.configAnswered(request.serial, parts.value(1) == QLatin1String("on"))
                             ? QStringLiteral("moves")
                             : QStringLiteral("stays"));
            } else if (request.kind == QLatin1String("list")) {
                if (order.listIsStale(request.serial)) {
                    seen << QStringLiteral("stale");
                } else {
                    order.listShown(request.serial);
                    seen << QStringLiteral("shown");
                }
            } else {
                const QString said = parts.value(1);
                const auto answer = said == QLatin1String("accepted") ? AnswerOrder::SwitchAnswer::Accepted
                                    : said == QLatin1String("refused")
                                        ? AnswerOrder::SwitchAnswer::Refused
                                        : AnswerOrder::SwitchAnswer::Unreadable;
                const AnswerOrder::SwitchVerdict verdict =
                    order.switchAnswered(request.serial, request.on, answer);
                if (!verdict.show)
                    seen << QStringLiteral("waits");
                else
                    seen << QStringLiteral("shows %1%2")
                                .arg(verdict.on ? QStringLiteral("on") : QStringLiteral("off"),
                                     verdict.accepted ? QStringLiteral(", accepted") : QString());
            }
        }
    }

    QCOMPARE(seen, outcomes);
    QTEST(order.knownOn(), "knownOn");
    QVERIFY(order.stateKnown() || !steps.join(QLatin1Char(' ')).contains(QLatin1String("switch")));
}

// Whether the window may show the switch's state: an opening and a switch exchange without a readable answer
// take it away, a configuration answer gives it back; switch answers and a state known from before do not.
void tst_AnswerOrder::switchIsShownKnownOnlyAfterAConfigurationAnswer_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("known");

    QTest::addRow("before any opening") << QStringList{} << true;
    QTest::addRow("opened") << QStringList{"open"} << false;
    QTest::addRow("opened and answered") << QStringList{"open", "config on"} << true;
    QTest::addRow("known, then opened again") << QStringList{"open", "config on", "open"} << false;
    QTest::addRow("a switch exchange without an answer")
        << QStringList{"open", "config off", "switch on", "#3 unreadable"} << false;
    QTest::addRow("an accepted switch after the loss")
        << QStringList{"open", "config off", "switch on", "switch off", "#3 unreadable", "#4 accepted"}
        << false;
    QTest::addRow("the loss, then a configuration answer")
        << QStringList{"open", "config off", "switch on", "#3 unreadable", "config on"} << true;
}

void tst_AnswerOrder::switchIsShownKnownOnlyAfterAConfigurationAnswer() {
    QFETCH(QStringList, steps);
    AnswerOrder order;
    QVector<quint64> serials;
    QVector<bool> asked;

    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        if (step == QLatin1String("open")) {
            order.openingStarted();
            serials.append(0);
            asked.append(false);
        } else if (parts.at(0) == QLatin1String("config")) {
            const quint64 serial = order.configSent();
            order.configAnswered(serial, parts.at(1) == QLatin1String("on"));
            order.configAnswerCame();
            serials.append(serial);
            asked.append(false);
        } else if (parts.at(0) == QLatin1String("switch")) {
            asked.append(parts.at(1) == QLatin1String("on"));
            serials.append(order.switchSent(asked.last()));
        } else {
            const int index = parts.at(0).mid(1).toInt() - 1;
            const bool lost = parts.at(1) == QLatin1String("unreadable");
            order.switchAnswered(serials.at(index), asked.at(index),
                                 lost ? AnswerOrder::SwitchAnswer::Unreadable
                                      : AnswerOrder::SwitchAnswer::Accepted);
            if (lost)
                order.switchOutcomeLost();
            serials.append(0);
            asked.append(false);
        }
    }

    QTEST(order.switchShownKnown(), "known");
}

QTEST_GUILESS_MAIN(tst_AnswerOrder)
#include "tst_answerorder.moc"
