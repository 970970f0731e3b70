#include "coinnoteinfo.h"
#include "listviewchoice.h"
#include "longlist.h"
#include "shownorder.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>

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
