#include "coinnoteinfo.h"
#include "listviewchoice.h"
#include "longlist.h"
#include "shownorder.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// n records; every third message holds "gift", amounts repeat so that ties are common.
QList<CoinNoteInfo> records(int n, int firstId = 0) {
    QList<CoinNoteInfo> list;
    for (int i = firstId; i < firstId + n; ++i) {
        CoinNoteInfo info;
        info.msgId = QStringLiteral("m-%1").arg(i);
        info.userName = QStringLiteral("Viewer %1").arg(i);
        info.msg = QStringLiteral("text %1%2").arg(i).arg(i % 3 == 0 ? QStringLiteral(" Gift") : QString());
        info.coins = (i * 7) % 5 * 10;
        list.append(info);
    }
    return list;
}

// What the streamer should see, worked out plainly: ASCII texts, so lower case is folding enough.
QStringList expectedIds(const QList<CoinNoteInfo>& server, const QString& query, ListViewChoice::Sort sort) {
    QList<CoinNoteInfo> kept;
    const QString q = query.trimmed().toLower();
    for (const CoinNoteInfo& info : server) {
        if (q.isEmpty() || info.userName.toLower().contains(q) || info.msg.toLower().contains(q))
            kept.append(info);
    }
    if (sort == ListViewChoice::CoinsHighFirst)
        std::stable_sort(kept.begin(), kept.end(),
                         [](const CoinNoteInfo& a, const CoinNoteInfo& b) { return a.coins > b.coins; });
    QStringList ids;
    for (const CoinNoteInfo& info : kept)
        ids.append(info.msgId);
    return ids;
}

QStringList idsOf(const QList<CoinNoteInfo>& list) {
    QStringList ids;
    for (const CoinNoteInfo& info : list)
        ids.append(info.msgId);
    return ids;
}

// The refreshes a room brings: some messages recalled, new ones pinned, amounts changed, the order turned.
QList<CoinNoteInfo> refreshed(const QList<CoinNoteInfo>& before, int step) {
    QList<CoinNoteInfo> after;
    for (int i = 0; i < before.size(); ++i) {
        if ((i + step) % 4 == 0)
            continue; // recalled
        CoinNoteInfo info = before.at(i);
        if (i % 5 == step)
            info.coins += 15;
        after.append(info);
    }
    after.append(records(before.size() / 3 + 1, 100000 * (step + 1)));
    if (step == 2)
        std::reverse(after.begin(), after.end());
    return after;
}

} // namespace

class tst_ShownOrder : public QObject {
    Q_OBJECT

private slots:
    void viewFollowsEveryRefreshAndLosesNoRecord_data();
    void viewFollowsEveryRefreshAndLosesNoRecord();
    void choicesInTurnOnOneListKeepTheAmountOrder_data();
    void choicesInTurnOnOneListKeepTheAmountOrder();
    void newerChoiceDropsAResultOnItsWay();
};

void tst_ShownOrder::viewFollowsEveryRefreshAndLosesNoRecord_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("sort");

    // Short lists are worked out in the call, long ones aside: both with every search and order, a search
    // matching some, one differing only in case, one matching none, and none at all.
    const int sizes[] = {40, LongList::filledAtOnceEntries * 4};
    for (const int size : sizes) {
        for (const int sort : {int(ListViewChoice::ServerOrder), int(ListViewChoice::CoinsHighFirst)}) {
            const char* order = sort == ListViewChoice::ServerOrder ? "server order" : "coins";
            QTest::addRow("%d, no search, %s", size, order) << size << QString() << sort;
            QTest::addRow("%d, some match, %s", size, order) << size << QStringLiteral("gift") << sort;
            QTest::addRow("%d, other case, %s", size, order) << size << QStringLiteral("VIEWER 1") << sort;
            QTest::addRow("%d, none match, %s", size, order) << size << QStringLiteral("zz") << sort;
        }
    }
}

void tst_ShownOrder::viewFollowsEveryRefreshAndLosesNoRecord() {
    QFETCH(int, size);
    QFETCH(QString, query);
    QFETCH(int, sort);
    const auto order = ListViewChoice::Sort(sort);
    const bool inTheCall = size <= LongList::filledAtOnceEntries;

    QObject receiver;
    // Reset before each list, so that every list must bring a result of its own.
    const QStringList none{QStringLiteral("<nothing delivered>")};
    QStringList shown = none;
    // Whether a new choice brought the rows, not a new list: the list then fills them anew.
    bool byChoice = false;
    ShownOrder view(&receiver, [&](const QList<CoinNoteInfo>& list, bool newChoice) {
        shown = idsOf(list);
        byChoice = newChoice;
    });

    QList<CoinNoteInfo> server = records(size);
    view.setRecords(server);
    // As it came, whatever the list's length.
    QCOMPARE(shown, idsOf(server));
    view.setChoice(query, order);
    for (int step = 0; step <= 3; ++step) {
        if (step > 0) {
            server = refreshed(server, step);
            shown = none;
            view.setRecords(server);
        }
        const QStringList expected = expectedIds(server, query, order);
        if (inTheCall)
            QCOMPARE(shown, expected);
        else
            QTRY_COMPARE(shown, expected);
        QCOMPARE(byChoice, step == 0 && !(query.isEmpty() && order == ListViewChoice::ServerOrder));
        // Nothing lost or shown twice against the server's list.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
        QCOMPARE(view.recordCount(), server.size());
        qint64 coins = 0;
        for (const CoinNoteInfo& info : qAsConst(server))
            coins += info.coins;
        QCOMPARE(view.coinSum(), coins);
    }
    // The search gone, the server's order again.
    view.setChoice(QString(), ListViewChoice::ServerOrder);
    QCOMPARE(shown, idsOf(server));
    QCOMPARE(byChoice, !(query.isEmpty() && order == ListViewChoice::ServerOrder));
}

void tst_ShownOrder::choicesInTurnOnOneListKeepTheAmountOrder_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QVector<int>>("amounts");

    // The amounts repeat along the list: ties everywhere, the extremes an int holds, all the same.
    const QVector<int> ties{30, 10, 30, 0, 10};
    const QVector<int> extremes{0, std::numeric_limits<int>::max(), -5, std::numeric_limits<int>::min(), 7,
                                -5};
    const QVector<int> same{20};
    for (const int size : {40, LongList::filledAtOnceEntries * 4}) {
        QTest::addRow("%d, ties", size) << size << ties;
        QTest::addRow("%d, negative and extreme", size) << size << extremes;
        QTest::addRow("%d, all the same", size) << size << same;
    }
}

void tst_ShownOrder::choicesInTurnOnOneListKeepTheAmountOrder() {
    QFETCH(int, size);
    QFETCH(QVector<int>, amounts);

    QObject receiver;
    QStringList shown;
    ShownOrder view(&receiver, [&](const QList<CoinNoteInfo>& list, bool) { shown = idsOf(list); });
    QList<CoinNoteInfo> server = records(size);
    for (int i = 0; i < server.size(); ++i)
        server[i].coins = amounts.at(i % amounts.size());
    view.setRecords(server);

    // The amount order made for the first choice serves every later one on the same list.
    using S = ListViewChoice;
    const QList<QPair<QString, S::Sort>> choices{
        {QString(), S::CoinsHighFirst},
        {QStringLiteral("gift"), S::CoinsHighFirst},
        {QStringLiteral("zz"), S::CoinsHighFirst},
        {QString(), S::ServerOrder},
        {QStringLiteral("gift"), S::ServerOrder},
        {QStringLiteral("viewer 1"), S::CoinsHighFirst},
        {QString(), S::CoinsHighFirst},
    };
    for (const auto& choice : choices) {
        shown = QStringList{QStringLiteral("<nothing delivered>")};
        view.setChoice(choice.first, choice.second);
        const QStringList expected = expectedIds(server, choice.first, choice.second);
        QTRY_COMPARE(shown, expected);
    }
}

void tst_ShownOrder::newerChoiceDropsAResultOnItsWay() {
    QObject receiver;
    QList<QStringList> delivered;
    ShownOrder view(&receiver, [&](const QList<CoinNoteInfo>& list, bool) { delivered.append(idsOf(list)); });
    const QList<CoinNoteInfo> server = records(LongList::filledAtOnceEntries * 10);
    view.setRecords(server);
    delivered.clear();

    // Typed within one turn: the first search's result, worked out aside, must not show after the second's.
    view.setChoice(QStringLiteral("gift"), ListViewChoice::ServerOrder);
    view.setChoice(QStringLiteral("viewer 12"), ListViewChoice::CoinsHighFirst);
    const QStringList expected =
        expectedIds(server, QStringLiteral("viewer 12"), ListViewChoice::CoinsHighFirst);
    QTRY_VERIFY(!delivered.isEmpty());
    QCOMPARE(delivered, QList<QStringList>{expected});
}

QTEST_GUILESS_MAIN(tst_ShownOrder)
#include "tst_shownorder.moc"
