#include "coinnoteinfo.h"
#include "coinnoteitemwdg.h"
#include "coinnotelist.h"
#include "kxstylesheet.h"
#include "lateheights.h"
#include "listprobe.h"
#include "shownrecords.h"
#include "styledlist.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// n records whose texts take one to nine lines.
QList<CoinNoteInfo> numberedRecords(int n, const QString& tag) {
    QList<CoinNoteInfo> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(record(QStringLiteral("%1-%2").arg(tag).arg(i), QStringLiteral("viewer %1").arg(i),
                           QStringLiteral("%1 message %2 ").arg(tag).arg(i).repeated(1 + (i * 7) % 40), i));
    return list;
}

} // namespace

// The list in a window with the stylesheet, and a row that measures as the list's rows do.
struct LongShownList : public StyledList {
    LongShownList() {
        reference.setStyleSheet(window.styleSheet());
        reference.ensurePolished();
    }

    bool fill(const QList<CoinNoteInfo>& records) {
        QSignalSpy shown(list, &CoinNoteList::sglListShown);
        list->setMessageList(records);
        return !shown.isEmpty() || shown.wait(60000);
    }
    int measured(int index) const { return reference.heightForMessage(list->recordAt(index).msg); }
    bool allMeasured() const {
        for (int i = 0; i < list->count(); ++i) {
            if (list->rowHeight(i) != measured(i))
                return false;
        }
        return true;
    }
    // Every visible item has its row, as high as the item and as its text measures, placed on the item.
    void checkVisibleRows() const {
        const QList<QPair<int, CoinNoteItemWdg*>> shown = visibleItemsOf(list);
        QVERIFY(!shown.isEmpty());
        for (const auto& item : shown) {
            QVERIFY2(item.second, qPrintable(QStringLiteral("item %1 has no row").arg(item.first)));
            QCOMPARE(item.second->height(), measured(item.first));
            QCOMPARE(list->rowHeight(item.first), item.second->height());
            QCOMPARE(item.second->geometry().top(),
                     list->visualRect(list->model()->index(item.first, 0)).top());
        }
    }
    QPair<int, int> top() const {
        const QModelIndex item = list->indexAt(QPoint(10, 0));
        return item.isValid() ? qMakePair(item.row(), -list->visualRect(item).top()) : qMakePair(-1, 0);
    }

    CoinNoteItemWdg reference;
};

class tst_LateHeights : public QObject {
    Q_OBJECT

private slots:
    void firstScreenIsMeasuredAndTheRestFollows_data();
    void firstScreenIsMeasuredAndTheRestFollows();
    void viewStaysWhileHeightsLand();
    void theSameListAgainGoesOnMeasuring();
    void measuringWaitsForAFillAndTakesNoEstimateAsAMeasure();
};

// Whether the view starts at the top, in the middle or at the end, what it shows is measured at once;
// the other heights come on later turns until every one is right.
void tst_LateHeights::firstScreenIsMeasuredAndTheRestFollows_data() {
    QTest::addColumn<QString>("where");
    QTest::addRow("top") << QStringLiteral("top");
    QTest::addRow("middle") << QStringLiteral("middle");
    QTest::addRow("end") << QStringLiteral("end");
}

void tst_LateHeights::firstScreenIsMeasuredAndTheRestFollows() {
    QFETCH(QString, where);
    LongShownList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(numberedRecords(4000, QStringLiteral("a"))));
    QVERIFY(!s.allMeasured());
    QScrollBar* bar = s.list->verticalScrollBar();
    if (where == QLatin1String("middle"))
        s.list->scrollTo(s.list->model()->index(2000, 0), QAbstractItemView::PositionAtTop);
    else if (where == QLatin1String("end"))
        bar->setValue(bar->maximum());
    QTRY_VERIFY(s.list->indexWidget(s.list->indexAt(QPoint(10, 1))));
    s.checkVisibleRows();
    QTRY_VERIFY_WITH_TIMEOUT(s.list->estimatedHeights() == 0, 60000);
    QVERIFY(s.allMeasured());
    QTRY_VERIFY(s.list->indexWidget(s.list->indexAt(QPoint(10, 1))));
    s.checkVisibleRows();
    // The content is as tall as the measured rows: the scroll bar reaches the last one.
    int content = 0;
    for (int i = 0; i < s.list->count(); ++i)
        content += s.measured(i);
    QCOMPARE(bar->maximum(), content - s.list->viewport()->height());
}

// The streamer reading in the middle of the list sees the same record, as far into it, while the heights
// above and below it land.
void tst_LateHeights::viewStaysWhileHeightsLand() {
    LongShownList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(numberedRecords(4000, QStringLiteral("b"))));
    s.list->scrollTo(s.list->model()->index(3000, 0), QAbstractItemView::PositionAtTop);
    QScrollBar* bar = s.list->verticalScrollBar();
    bar->setValue(bar->value() + 9);
    const QPair<int, int> reading = s.top();
    QCOMPARE(reading.first, 3000);
    int moves = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &watch, [&]() { moves += s.top() == reading ? 0 : 1; });
    watch.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(s.list->estimatedHeights() == 0, 60000);
    QVERIFY(s.allMeasured());
    QCOMPARE(moves, 0);
    QCOMPARE(s.top(), reading);
    s.checkVisibleRows();
}

// A reopening brings the list being measured again: what was measured stays, the rest goes on.
void tst_LateHeights::theSameListAgainGoesOnMeasuring() {
    LongShownList s;
    QVERIFY(s.ready);
    const QList<CoinNoteInfo> list = numberedRecords(4000, QStringLiteral("c"));
    QVERIFY(s.fill(list));
    QTRY_VERIFY(s.list->estimatedHeights() < 3000);
    const int left = s.list->estimatedHeights();
    QVERIFY(left > 0);
    QVERIFY(s.fill(list));
    QVERIFY(s.list->estimatedHeights() <= left);
    QTRY_VERIFY_WITH_TIMEOUT(s.list->estimatedHeights() == 0, 60000);
    QVERIFY(s.allMeasured());
    QTRY_VERIFY(s.list->indexWidget(s.list->indexAt(QPoint(10, 1))));
    s.checkVisibleRows();
}

// On the part: a fill in progress holds the slices back, and each record is measured once.
void tst_LateHeights::measuringWaitsForAFillAndTakesNoEstimateAsAMeasure() {
    ShownRecords shown;
    for (int i = 0; i < 50; ++i) {
        CoinNoteInfo info;
        info.msg = QString::number(i);
        shown.records.append(info);
        shown.heights.append(10);
    }
    shown.recountTops();
    bool filling = true;
    int applied = 0;
    LateHeights::Hooks hooks;
    hooks.measure = [](const QString& msg) { return 20 + msg.toInt(); };
    hooks.mayRun = [&filling]() { return !filling; };
    hooks.apply = [&](const QVector<int>& changed) { applied += changed.size(); };
    LateHeights late(shown, hooks);
    QVector<char> flags(50, 0);
    for (int i = 10; i < 50; ++i)
        flags[i] = 1;
    late.take(flags);
    QCOMPARE(late.pendingCount(), 40);
    QCOMPARE(late.flags().at(9), char(0));
    QCOMPARE(late.flags().at(10), char(1));

    int turns = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &tick, [&turns]() { ++turns; });
    tick.start(0);
    QTRY_VERIFY(turns > 10);
    QCOMPARE(late.pendingCount(), 40);
    QVERIFY(!late.measureRange(10, 20));

    filling = false;
    QVERIFY(late.measureRange(12, 13));
    QCOMPARE(applied, 2);
    QCOMPARE(shown.heights.at(12), 32);
    late.resume();
    QTRY_COMPARE(late.pendingCount(), 0);
    QTRY_COMPARE(applied, 40);
    QCOMPARE(shown.heights.at(49), 69);
    QCOMPARE(shown.heights.at(9), 10);
}

QTEST_MAIN(tst_LateHeights)
#include "tst_lateheights.moc"
