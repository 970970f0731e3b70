#include "coinnoteinfo.h"
#include "coinnoteitemwdg.h"
#include "coinnotelist.h"
#include "deletekey.h"
#include "kxpicbtn.h"
#include "kxstylesheet.h"
#include "listprobe.h"
#include "namedpart.h"
#include "rowid.h"
#include "showntext.h"
#include "styledlist.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

namespace {

// n records with distinct ids, names and texts, some of them several lines long.
QList<CoinNoteInfo> numberedRecords(int n, const QString& tag = QStringLiteral("r")) {
    QList<CoinNoteInfo> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(record(QStringLiteral("%1-%2").arg(tag).arg(i), QStringLiteral("viewer %1").arg(i),
                           QStringLiteral("%1 message %2 ").arg(tag).arg(i).repeated(1 + i % 9), i));
    return list;
}

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// The list as the dialog holds it: inside a window that carries the stylesheet, at the list page's size.
class ShownList : public StyledList {
public:
    CoinNoteItemWdg* row(int index) const { return rowOf(list, index); }
    QString shownMessage(int index) const {
        CoinNoteItemWdg* r = row(index);
        return r ? namedPart<QLabel>(r, "lbMsg")->text() : QString();
    }
    QList<QPair<int, CoinNoteItemWdg*>> visibleItems() const { return visibleItemsOf(list); }
    int liveRows() const { return liveRowsUnder(list); }

    // The item at the top edge of the view and how far the view starts into it.
    QPair<int, int> top() const {
        const QModelIndex item = list->indexAt(QPoint(10, 0));
        if (!item.isValid())
            return {-1, 0};
        return {item.row(), -list->visualRect(item).top()};
    }

    // Fills the list and waits until the fill is in.
    bool fill(const QList<CoinNoteInfo>& records) {
        QSignalSpy shown(list, &CoinNoteList::sglListShown);
        list->setMessageList(records);
        return !shown.isEmpty() || shown.wait(60000);
    }
};

class tst_CoinNoteList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void longListKeepsRowWidgetsToAboutOneScreen_data();
    void longListKeepsRowWidgetsToAboutOneScreen();
    void longFillLetsTheEventLoopRunAndKeepsOldRowsUntilReady();
    void newerListCancelsAnUnfinishedFill();
    void refillKeepsTheFirstVisibleRecordInView_data();
    void refillKeepsTheFirstVisibleRecordInView();
    void refillChangesOnlyWhatDiffers_data();
    void selectedRowStaysSelectedThroughRefills_data();
    void selectedRowStaysSelectedThroughRefills();
    void refillChangesOnlyWhatDiffers();
    void scrollingReusesAFewRows();
    void spareRowsStayOutOfSight();
    void wheelNotchMovesAboutThreeLines();
    void keysMoveTheCurrentRowIntoView_data();
    void keysMoveTheCurrentRowIntoView();
    void deleteKeyAsksForTheCurrentRowsConfirmation();
    void deleteKeyActsOnlyOnARowInSight_data();
    void deleteKeyActsOnlyOnARowInSight();
    void rowIsInSightOnlyWhollyInTheViewport_data();
    void rowIsInSightOnlyWhollyInTheViewport();
    void currentRowShowsAMarkThatStandsOut();
    void listTakesTheSheetsLook_data();
    void listTakesTheSheetsLook();
    void screenReaderReachesEveryRowAndItsButton();
    void messagesAddedAtTheEndComeIntoSight_data();
    void messagesAddedAtTheEndComeIntoSight();
    void viewFollowsTheEndOnlyFromTheEndOfAListThatDidNotFit_data();
    void viewFollowsTheEndOnlyFromTheEndOfAListThatDidNotFit();
    void listShownCarriesCountAndCoinSum();
};

void tst_CoinNoteList::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Lists from a screenful to far past it. Whatever the length, about one screen of row widgets shows, and
// after scrolling to the middle and to the end every visible item has its row, showing its own record, with
// no blank band in the picture.
void tst_CoinNoteList::longListKeepsRowWidgetsToAboutOneScreen_data() {
    QTest::addColumn<int>("records");
    QTest::addRow("50") << 50;
    QTest::addRow("2000") << 2000;
}

void tst_CoinNoteList::longListKeepsRowWidgetsToAboutOneScreen() {
    QFETCH(int, records);
    ShownList s;
    QVERIFY(s.ready);
    const QList<CoinNoteInfo> list = numberedRecords(records);
    QVERIFY(s.fill(list));
    QCOMPARE(s.list->count(), records);

    for (int target : {0, records / 2, records - 1}) {
        s.list->scrollTo(s.list->model()->index(target, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY(s.row(target));
        QTRY_VERIFY(s.liveRows() <= 16);
        QVERIFY(s.list->findChildren<CoinNoteItemWdg*>().size() <= 16 + 12);
        const QList<QPair<int, CoinNoteItemWdg*>> shown = s.visibleItems();
        QVERIFY(!shown.isEmpty());
        for (const auto& item : shown) {
            QVERIFY2(item.second, qPrintable(QStringLiteral("item %1 has no row").arg(item.first)));
            QCOMPARE(namedPart<QLabel>(item.second, "lbUserName")->toolTip(), list.at(item.first).userName);
            QCOMPARE(namedPart<QLabel>(item.second, "lbMsg")->text(), list.at(item.first).msg);
            QCOMPARE(item.second->geometry().top(),
                     s.list->visualRect(s.list->model()->index(item.first, 0)).top());
            QCOMPARE(s.list->model()->index(item.first, 0).data(Qt::SizeHintRole).toSize(),
                     QSize(390, item.second->height()));
        }
        // Every visible item paints its bubble: a band without a row would show only the window's grey. An
        // item cut by the viewport's edge may show only its margin above or below the bubble, so each row's
        // own picture says where its bubble lies, and the viewport must show it wherever that is on screen.
        const QColor bubbleColour(0x2e, 0x30, 0x33);
        const QImage picture = s.list->viewport()->grab().toImage();
        for (const auto& item : shown) {
            const QImage own = item.second->grab().toImage();
            const int x = 30 - item.second->x();
            int bubbleTop = -1;
            int bubbleBottom = -1;
            for (int y = 0; y < own.height(); ++y) {
                if (own.pixelColor(x, y) == bubbleColour) {
                    bubbleTop = bubbleTop < 0 ? y : bubbleTop;
                    bubbleBottom = y;
                }
            }
            QVERIFY2(bubbleTop >= 0, qPrintable(QStringLiteral("row %1 has no bubble").arg(item.first)));
            const QRect rect = QRect(0, item.second->y() + bubbleTop, 1, bubbleBottom - bubbleTop + 1)
                                   .intersected(QRect(0, 0, 1, picture.height()));
            if (rect.isEmpty())
                continue;
            bool bubble = false;
            for (int y = rect.top(); y <= rect.bottom() && !bubble; ++y)
                bubble = picture.pixelColor(30, y) == bubbleColour;
            QVERIFY2(bubble, qPrintable(QStringLiteral("item %1 paints no bubble").arg(item.first)));
        }
    }
}

// A list too long to go in at once: the old rows stay on screen while it is measured and put in, the event
// loop runs in between, and the new rows replace the old ones as a whole.
void tst_CoinNoteList::longFillLetsTheEventLoopRunAndKeepsOldRowsUntilReady() {
    ShownList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(numberedRecords(3, QStringLiteral("old"))));
    QCOMPARE(s.list->count(), 3);

    const QList<CoinNoteInfo> big = numberedRecords(10000, QStringLiteral("new"));
    QSignalSpy shown(s.list, &CoinNoteList::sglListShown);
    s.list->setMessageList(big);
    // Still the old rows: nothing was torn down before the new ones are ready.
    QCOMPARE(s.list->count(), 3);
    QCOMPARE(s.shownMessage(0), QStringLiteral("old message 0 "));

    int turns = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &tick, [&]() {
        ++turns;
        // Whenever the loop runs, the streamer sees the old rows or all of the new ones: while items change
        // over several turns the list shows its last picture.
        const int count = s.list->count();
        QVERIFY(count == 3 || count == big.size() || !s.list->updatesEnabled());
    });
    tick.start(0);
    QVERIFY(shown.wait(60000));
    QCOMPARE(s.list->count(), big.size());
    QVERIFY(s.list->updatesEnabled());
    QVERIFY(turns > 1);
    QTRY_VERIFY(s.row(0));
    QCOMPARE(s.shownMessage(0), big.at(0).msg);
    QCOMPARE(s.list->model()->index(9999, 0).data(Qt::SizeHintRole).toSize().width(), 390);
    QVERIFY(s.list->model()->index(9999, 0).data(Qt::SizeHintRole).toSize().height() >= 70);
}

void tst_CoinNoteList::newerListCancelsAnUnfinishedFill() {
    ShownList s;
    QVERIFY(s.ready);
    s.list->setMessageList(numberedRecords(10000, QStringLiteral("older")));
    s.list->setMessageList(numberedRecords(5, QStringLiteral("newer")));
    QCOMPARE(s.list->count(), 5);

    // Let any slice of the older fill that was already queued run: none may bring the older list back.
    int turns = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &tick, [&turns]() { ++turns; });
    tick.start(0);
    QTRY_VERIFY(turns > 20);
    QCOMPARE(s.list->count(), 5);
    QCOMPARE(s.shownMessage(0), QStringLiteral("newer message 0 "));
}

// A refresh while the streamer reads down the list keeps the record at the top of the view there, found by
// its id even when records above it were added or recalled, and the view starts as far into it as before;
// at the top, the list stays at the top.
void tst_CoinNoteList::refillKeepsTheFirstVisibleRecordInView_data() {
    QTest::addColumn<int>("scrolledTo");
    QTest::addColumn<int>("into");
    QTest::addColumn<int>("removedAbove");
    QTest::addColumn<int>("expectedTop");
    QTest::addColumn<int>("expectedInto");

    QTest::addRow("at the top, one added above") << 0 << 0 << -1 << 0 << 0;
    QTest::addRow("down the list, one recalled above") << 40 << 23 << 1 << 39 << 23;
    QTest::addRow("down the list, one added above") << 40 << 23 << -1 << 41 << 23;
    QTest::addRow("down the list, the top one recalled") << 40 << 23 << 0 << 40 << 0;
}

void tst_CoinNoteList::refillKeepsTheFirstVisibleRecordInView() {
    QFETCH(int, scrolledTo);
    QFETCH(int, into);
    QFETCH(int, removedAbove);
    ShownList s;
    QVERIFY(s.ready);
    QList<CoinNoteInfo> list = numberedRecords(100);
    QVERIFY(s.fill(list));
    s.list->scrollTo(s.list->model()->index(scrolledTo, 0), QAbstractItemView::PositionAtTop);
    s.list->verticalScrollBar()->setValue(s.list->verticalScrollBar()->value() + into);
    QCOMPARE(s.top(), qMakePair(scrolledTo, into));

    if (removedAbove < 0)
        list.prepend(
            record(QStringLiteral("fresh"), QStringLiteral("newcomer"), QStringLiteral("first!"), 1));
    else if (removedAbove == 0)
        list.removeAt(scrolledTo);
    else
        list.removeAt(scrolledTo - removedAbove);
    QVERIFY(s.fill(list));

    QFETCH(int, expectedTop);
    QFETCH(int, expectedInto);
    QCOMPARE(s.top(), qMakePair(expectedTop, expectedInto));
    QTRY_VERIFY(s.row(expectedTop));
    QCOMPARE(idOfRow(s.row(expectedTop)), list.at(expectedTop).msgId);
}

// A refill costs what changed: the items (and row widgets) of records that did not change stay the same
// objects, what changed is updated in place, and the list shows the new records in the new order. The rows
// are the kinds of change a room makes: a message added, recalled, its amount raised, its place changed.
void tst_CoinNoteList::refillChangesOnlyWhatDiffers_data() {
    QTest::addColumn<QString>("change");
    QTest::addRow("nothing") << QStringLiteral("none");
    QTest::addRow("one added at the top") << QStringLiteral("prepend");
    QTest::addRow("one recalled in the middle") << QStringLiteral("remove");
    QTest::addRow("amount raised") << QStringLiteral("coins");
    QTest::addRow("one moved up") << QStringLiteral("move");
    QTest::addRow("a duplicate added") << QStringLiteral("duplicate");
}

void tst_CoinNoteList::refillChangesOnlyWhatDiffers() {
    QFETCH(QString, change);
    ShownList s;
    QVERIFY(s.ready);
    // Short enough for every row to be in view.
    QList<CoinNoteInfo> list;
    for (int i = 0; i < 5; ++i)
        list.append(record(QStringLiteral("m-%1").arg(i), QStringLiteral("v%1").arg(i),
                           QStringLiteral("text %1").arg(i), 10 + i));
    QVERIFY(s.fill(list));
    QHash<QString, CoinNoteItemWdg*> rowOf;
    for (int i = 0; i < list.size(); ++i)
        rowOf.insert(list.at(i).msgId, s.row(i));

    QString changedId;
    if (change == QLatin1String("prepend")) {
        list.prepend(record(QStringLiteral("fresh"), QStringLiteral("newcomer"), QStringLiteral("hi"), 3));
    } else if (change == QLatin1String("remove")) {
        list.removeAt(2);
    } else if (change == QLatin1String("coins")) {
        list[2].coins = 777777;
        changedId = list.at(2).msgId;
    } else if (change == QLatin1String("move")) {
        list.move(3, 1);
    } else if (change == QLatin1String("duplicate")) {
        list.insert(1, list.at(3));
    }
    QVERIFY(s.fill(list));

    QCOMPARE(s.list->count(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QString& id = list.at(i).msgId;
        const QModelIndex item = s.list->model()->index(i, 0);
        QTRY_VERIFY(s.row(i));
        QCOMPARE(namedPart<QLabel>(s.row(i), "lbMsg")->text(), list.at(i).msg);
        QVERIFY(namedPart<QLabel>(s.row(i), "lbCoin")
                    ->text()
                    .contains(CoinNoteItemWdg::shownAmount(list.at(i).coins)));
        QCOMPARE(item.data(Qt::SizeHintRole).toSize().height(), s.row(i)->height());
        int firstIndexOfId = 0;
        while (list.at(firstIndexOfId).msgId != id)
            ++firstIndexOfId;
        const bool firstOfId = firstIndexOfId == i;
        if (!rowOf.contains(id) || !firstOfId)
            continue;
        // Where the record did not change, the same row widget, untouched.
        if (id != changedId && change != QLatin1String("move") && change != QLatin1String("duplicate"))
            QCOMPARE(s.row(i), rowOf.value(id));
    }
}

// Scrolling through a long list to its end and back gives each row coming into view a row widget put aside
// by one that left, filled with its own record: the widgets made stay about one screen's worth.
// The streamer's selected row is a record: a refill that adds, removes or moves rows (the rows reset) or one
// that keeps them all in place leaves that record selected and current, and nothing else selected; when the
// record itself goes, the row after it becomes current unselected. Short and long lists (filled in one call
// or over turns) alike.
void tst_CoinNoteList::selectedRowStaysSelectedThroughRefills_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("change");
    for (int records : {20, 5000}) {
        for (const char* change : {"none", "prepend", "remove above", "move up", "coins", "recall it"})
            QTest::addRow("%d, %s", records, change) << records << QString::fromLatin1(change);
    }
}

void tst_CoinNoteList::selectedRowStaysSelectedThroughRefills() {
    QFETCH(int, records);
    QFETCH(QString, change);
    ShownList s;
    QVERIFY(s.ready);
    QList<CoinNoteInfo> list = numberedRecords(records);
    QVERIFY(s.fill(list));
    const int picked = 6;
    const QString id = list.at(picked).msgId;
    s.list->setCurrentRow(picked);
    QVERIFY(s.list->selectionModel()->isSelected(s.list->model()->index(picked, 0)));

    if (change == QLatin1String("prepend"))
        list.prepend(record(QStringLiteral("fresh"), QStringLiteral("newcomer"), QStringLiteral("hi"), 3));
    else if (change == QLatin1String("remove above"))
        list.removeAt(2);
    else if (change == QLatin1String("move up"))
        list.move(picked, 1);
    else if (change == QLatin1String("coins"))
        list[picked].coins = 424242;
    else if (change == QLatin1String("recall it"))
        list.removeAt(picked);
    QVERIFY(s.fill(list));

    const int now = s.list->currentRow();
    QVERIFY(now >= 0);
    const QModelIndexList selected = s.list->selectionModel()->selectedIndexes();
    if (change == QLatin1String("recall it")) {
        // The row that took its place is current, and selects nothing by itself.
        QCOMPARE(s.list->recordAt(now).msgId, list.at(picked).msgId);
        QVERIFY(selected.isEmpty());
        return;
    }
    QCOMPARE(s.list->recordAt(now).msgId, id);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), now);
}

void tst_CoinNoteList::scrollingReusesAFewRows() {
    ShownList s;
    QVERIFY(s.ready);
    const QList<CoinNoteInfo> list = numberedRecords(600);
    QVERIFY(s.fill(list));
    QSet<CoinNoteItemWdg*> made;
    QScrollBar* bar = s.list->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep() / 2) {
        bar->setValue(value);
        for (const auto& item : s.visibleItems()) {
            QVERIFY(item.second);
            QCOMPARE(namedPart<QLabel>(item.second, "lbMsg")->text(), list.at(item.first).msg);
            QCOMPARE(idOfRow(item.second), list.at(item.first).msgId);
            made.insert(item.second);
        }
    }
    bar->setValue(0);
    QTRY_VERIFY(s.row(0));
    QCOMPARE(s.shownMessage(0), list.at(0).msg);
    QVERIFY2(made.size() <= 28, qPrintable(QString::number(made.size())));
    QVERIFY(s.list->findChildren<CoinNoteItemWdg*>().size() <= 28);
}

// A long list goes in over several turns and spare rows are made on idle turns after it: none of them may
// show over the rows (an empty form reads "TextLabel").
void tst_CoinNoteList::spareRowsStayOutOfSight() {
    ShownList s;
    QVERIFY(s.ready);
    // The window's list page: a hidden parent, the list itself not hidden.
    auto* page = new QWidget(&s.window);
    page->setGeometry(s.list->geometry());
    page->hide();
    s.list->setParent(page);
    s.list->setGeometry(page->rect());
    QVERIFY(s.fill(numberedRecords(2000)));
    QTRY_VERIFY(s.list->findChildren<CoinNoteItemWdg*>().size() > 12);
    page->show();
    // The pool fills one row a turn; wait until it has stopped growing.
    int rows = -1;
    QTRY_VERIFY([&]() {
        const int now = s.list->findChildren<CoinNoteItemWdg*>().size();
        const bool stable = now == rows && now > 12;
        rows = now;
        return stable;
    }());
    QSet<QWidget*> attached;
    for (int i = 0; i < s.list->count(); ++i)
        if (QWidget* widget = s.list->indexWidget(s.list->model()->index(i, 0)))
            attached.insert(widget);
    for (CoinNoteItemWdg* row : s.list->findChildren<CoinNoteItemWdg*>())
        QVERIFY2(!row->isVisible() || attached.contains(row), "a spare row shows in the viewport");
}

// One notch moves about three lines of text and never more than 80 px, so a message taller than the view
// can be read whole.
void tst_CoinNoteList::wheelNotchMovesAboutThreeLines() {
    ShownList s;
    QVERIFY(s.ready);
    QVERIFY(
        s.fill({record(QStringLiteral("tall"), QStringLiteral("v"), QStringLiteral("line\n").repeated(60), 1),
                record(QStringLiteral("next"), QStringLiteral("w"), QStringLiteral("short"), 1)}));
    QScrollBar* bar = s.list->verticalScrollBar();
    QVERIFY(bar->maximum() > 400);
    const int line = namedPart<QLabel>(s.row(0), "lbMsg")->fontMetrics().lineSpacing();

    const QPoint at = s.list->viewport()->rect().center();
    QWheelEvent notch(at, s.list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.list->viewport(), &notch);
    const int moved = bar->value();
    QVERIFY2(moved >= 2 * line && moved <= 80, qPrintable(QString::number(moved)));
    QCOMPARE(moved, s.list->wheelStep());
}

// The list takes focus; Up, Down, PageUp, PageDown, Home and End move the current row and bring it into view.
void tst_CoinNoteList::keysMoveTheCurrentRowIntoView_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");

    QTest::addRow("down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2;
    QTest::addRow("end") << QList<int>{Qt::Key_End} << 199;
    QTest::addRow("end, up") << QList<int>{Qt::Key_End, Qt::Key_Up} << 198;
    QTest::addRow("end, home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::addRow("page down") << QList<int>{Qt::Key_PageDown} << -1;
    QTest::addRow("end, page up") << QList<int>{Qt::Key_End, Qt::Key_PageUp} << -1;
}

void tst_CoinNoteList::keysMoveTheCurrentRowIntoView() {
    QFETCH(QList<int>, keys);
    QFETCH(int, current);
    ShownList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(numberedRecords(200)));
    QVERIFY(s.list->focusPolicy() & Qt::TabFocus);
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    QCOMPARE(s.list->currentRow(), 0);

    for (int key : keys)
        QTest::keyClick(s.list, Qt::Key(key));
    if (current >= 0)
        QCOMPARE(s.list->currentRow(), current);
    else
        QVERIFY(s.list->currentRow() > 0 && s.list->currentRow() < 199);
    QTRY_VERIFY(s.row(s.list->currentRow()));
    const QRect rect = s.list->visualRect(s.list->currentIndex());
    QVERIFY(s.list->viewport()->rect().intersects(rect));
}

// Delete on the current row takes the path of that row's delete button.
void tst_CoinNoteList::deleteKeyAsksForTheCurrentRowsConfirmation() {
    ShownList s;
    QVERIFY(s.ready);
    const QList<CoinNoteInfo> list = numberedRecords(20);
    QVERIFY(s.fill(list));
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    QSignalSpy asked(s.list, &CoinNoteList::sglDeleteRequested);
    QTest::keyClick(s.list, Qt::Key_Down);
    QTest::keyClick(s.list, Qt::Key_Down);
    QTest::keyClick(s.list, Qt::Key_Delete);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toString(), list.at(2).msgId);

    namedPart<KxPicBtn>(s.row(2), "btnDelete")->click();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.last().first().toString(), list.at(2).msgId);
}

// A current row the streamer cannot see whole is brought into view by the first Delete; only the next one
// asks to delete it, and it asks for that row, not for one in view.
void tst_CoinNoteList::deleteKeyActsOnlyOnARowInSight_data() {
    QTest::addColumn<bool>("wholeRowsAway");
    QTest::addRow("out of view") << true;
    QTest::addRow("half out of view") << false;
}

void tst_CoinNoteList::deleteKeyActsOnlyOnARowInSight() {
    QFETCH(bool, wholeRowsAway);
    ShownList s;
    QVERIFY(s.ready);
    const QList<CoinNoteInfo> list = numberedRecords(200);
    QVERIFY(s.fill(list));
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    QTest::keyClick(s.list, Qt::Key_Down);
    QCOMPARE(s.list->currentRow(), 1);
    const QRect row = s.list->visualRect(s.list->currentIndex());
    QScrollBar* bar = s.list->verticalScrollBar();
    bar->setValue(bar->value() + (wholeRowsAway ? 20 * row.height() : row.bottom() - row.height() / 2));
    QVERIFY(!s.list->viewport()->rect().contains(s.list->visualRect(s.list->currentIndex())));

    QSignalSpy asked(s.list, &CoinNoteList::sglDeleteRequested);
    QTest::keyClick(s.list, Qt::Key_Delete);
    QCOMPARE(asked.size(), 0);
    QVERIFY(s.list->viewport()->rect().contains(s.list->visualRect(s.list->currentIndex())));
    QTest::keyClick(s.list, Qt::Key_Delete);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toString(), list.at(1).msgId);
}

void tst_CoinNoteList::rowIsInSightOnlyWhollyInTheViewport_data() {
    QTest::addColumn<QRect>("row");
    QTest::addColumn<bool>("inSight");
    // A viewport of 400 x 300 at the origin.
    QTest::addRow("inside") << QRect(0, 10, 400, 100) << true;
    QTest::addRow("touching both edges") << QRect(0, 0, 400, 300) << true;
    QTest::addRow("cut at the top") << QRect(0, -1, 400, 100) << false;
    QTest::addRow("cut at the bottom") << QRect(0, 250, 400, 100) << false;
    QTest::addRow("below") << QRect(0, 400, 400, 100) << false;
    QTest::addRow("taller, its top in view") << QRect(0, 0, 400, 500) << true;
    QTest::addRow("taller, its top above") << QRect(0, -10, 400, 500) << false;
    QTest::addRow("no size") << QRect() << false;
}

void tst_CoinNoteList::rowIsInSightOnlyWhollyInTheViewport() {
    QFETCH(QRect, row);
    QFETCH(bool, inSight);
    QCOMPARE(DeleteKey::isInSight(row, QRect(0, 0, 400, 300)), inSight);
}

// The current row of the focused list is marked at 3 : 1 or more against the window's dark background.
void tst_CoinNoteList::currentRowShowsAMarkThatStandsOut() {
    ShownList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(numberedRecords(20)));
    const QImage before = s.list->viewport()->grab().toImage();
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    QTest::keyClick(s.list, Qt::Key_Down);
    const QRect rect = s.list->visualRect(s.list->currentIndex());
    const QImage marked = s.list->viewport()->grab().toImage();

    const QColor background(0x20, 0x21, 0x23);
    double best = 1;
    // Down the row's left edge, where nothing else is drawn.
    for (int x = rect.left(); x < rect.left() + 6; ++x)
        best = qMax(best, contrast(marked.pixelColor(x, rect.center().y()), background));
    QVERIFY2(best >= 3.0, qPrintable(QString::number(best)));
    QVERIFY(marked != before);

    s.list->clearFocus();
    QTRY_VERIFY(!s.list->hasFocus());
    double unfocused = 1;
    const QImage plain = s.list->viewport()->grab().toImage();
    for (int x = rect.left(); x < rect.left() + 6; ++x)
        unfocused = qMax(unfocused, contrast(plain.pixelColor(x, rect.center().y()), background));
    QVERIFY(unfocused < 3.0);
}

// The sheet's list rules reach the list: no frame and no fill of its own, the window's colour behind the rows
// and below them, and a selected row in the sheet's selection colour.
void tst_CoinNoteList::listTakesTheSheetsLook_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("belowRows");
    QTest::addRow("below the rows") << false << true;
    QTest::addRow("a row's edge") << false << false;
    QTest::addRow("a selected row's edge") << true << false;
}

void tst_CoinNoteList::listTakesTheSheetsLook() {
    QFETCH(bool, selected);
    QFETCH(bool, belowRows);
    ShownList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(numberedRecords(2)));
    QTRY_VERIFY(s.row(1));
    // Without focus, so that the current row's mark is not drawn over the row's edge.
    s.list->clearFocus();
    QTRY_VERIFY(!s.list->hasFocus());
    if (selected)
        s.list->setCurrentRow(0);
    const QRect row = s.list->visualRect(s.list->model()->index(belowRows ? 1 : 0, 0));
    const QPoint at = belowRows ? QPoint(2, row.bottom() + 20) : QPoint(row.left() + 2, row.center().y());
    QVERIFY(s.list->viewport()->rect().contains(at));
    // The window's picture: the list draws no background of its own.
    const QImage picture = s.window.grab().toImage();
    const QColor seen = picture.pixelColor(s.list->viewport()->mapTo(&s.window, at));
    const QColor window = s.window.palette().color(QPalette::Window);
    // The sheet's #33494c51 over the window's colour.
    const auto over = [](int below, int colour) { return below + (colour - below) * 0x33 / 255; };
    const QColor expected =
        selected ? QColor(over(window.red(), 0x49), over(window.green(), 0x4c), over(window.blue(), 0x51))
                 : window;
    const auto near = [](int a, int b) { return qAbs(a - b) <= 2; };
    QVERIFY2(near(seen.red(), expected.red()) && near(seen.green(), expected.green()) &&
                 near(seen.blue(), expected.blue()),
             qPrintable(seen.name()));
    // No frame: the list's corner is the window's colour too.
    QCOMPARE(picture.pixelColor(s.list->mapTo(&s.window, QPoint(0, s.list->height() - 1))), window);
}

// Every row is a node under the list, also those scrolled out of view: named with the shown name, the amount
// and the text, with a push button named as the row's button whose press asks for that row's confirmation.
void tst_CoinNoteList::screenReaderReachesEveryRowAndItsButton() {
    ShownList s;
    QVERIFY(s.ready);
    QList<CoinNoteInfo> list = numberedRecords(300);
    list[250].userName = QStringLiteral("<b>x</b>") + QString(200, QLatin1Char('n'));
    list[250].coins = 1234567;
    // Heard without its NUL, and with its override closed off inside an isolate.
    list[0].userName = QString::fromUtf16(u"na\u0000me", 5);
    list[299].userName = QStringLiteral("Bob\u202E");
    QVERIFY(s.fill(list));
    QCOMPARE(QAccessible::queryAccessibleInterface(s.list)->child(0)->text(QAccessible::Name).left(5),
             QStringLiteral("name，"));
    QCOMPARE(QAccessible::queryAccessibleInterface(s.list)->child(299)->text(QAccessible::Name).left(8),
             QStringLiteral("\u2068Bob\u202E\u202C\u2069，"));

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(s.list);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::List);
    QCOMPARE(view->childCount(), list.size());
    for (int i : {0, 250, 299}) {
        QAccessibleInterface* row = view->child(i);
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->parent(), view);
        QCOMPARE(view->indexOfChild(row), i);
        const QString name = row->text(QAccessible::Name);
        const QString shownName = ShownText::spoken(ShownText::name(list.at(i).userName));
        QVERIFY2(name.contains(shownName), qPrintable(name));
        QVERIFY(name.contains(CoinNoteItemWdg::shownAmount(list.at(i).coins)));
        QVERIFY(name.contains(list.at(i).msg.trimmed()));
        QCOMPARE(row->state().offscreen, i != 0);

        QCOMPARE(row->childCount(), 1);
        QAccessibleInterface* button = row->child(0);
        QCOMPARE(button->role(), QAccessible::PushButton);
        QCOMPARE(button->parent(), row);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("删除%1的付费留言").arg(shownName));
        QAccessibleActionInterface* action = button->actionInterface();
        QVERIFY(action);
        QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QSignalSpy asked(s.list, &CoinNoteList::sglDeleteRequested);
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), list.at(i).msgId);
    }
    // Scrolled to it, a row is on screen, and the button sits on the row's own button.
    s.list->scrollTo(s.list->model()->index(250, 0), QAbstractItemView::PositionAtTop);
    QTRY_VERIFY(s.row(250));
    QVERIFY(!view->child(250)->state().offscreen);
    auto* deleteButton = namedPart<KxPicBtn>(s.row(250), "btnDelete");
    QCOMPARE(view->child(250)->child(0)->rect(),
             QRect(deleteButton->mapToGlobal(QPoint(0, 0)), deleteButton->size()));
    // A row out of view has no widget: its button is where the form puts the button in a shown row.
    QVERIFY(!s.row(0));
    const QPoint shownRow = view->child(250)->rect().topLeft();
    const QPoint hiddenRow = view->child(0)->rect().topLeft();
    QCOMPARE(view->child(0)->child(0)->rect().translated(-hiddenRow),
             view->child(250)->child(0)->rect().translated(-shownRow));

    // A shorter list: the rows beyond it are gone from the tree.
    QVERIFY(s.fill(numberedRecords(3)));
    QCOMPARE(view->childCount(), 3);
    QVERIFY(!view->child(250));
}

// New messages at the end: in view at once when the streamer was at the end; otherwise counted on a button
// at the list's bottom edge, which brings them into view and goes once they are seen.
void tst_CoinNoteList::messagesAddedAtTheEndComeIntoSight_data() {
    QTest::addColumn<bool>("atEnd");
    QTest::addRow("view at the end") << true;
    QTest::addRow("view up the list") << false;
}

void tst_CoinNoteList::messagesAddedAtTheEndComeIntoSight() {
    QFETCH(bool, atEnd);
    ShownList s;
    QVERIFY(s.ready);
    QList<CoinNoteInfo> list = numberedRecords(60);
    QVERIFY(s.fill(list));
    QScrollBar* bar = s.list->verticalScrollBar();
    bar->setValue(atEnd ? bar->maximum() : 200);
    const QPair<int, int> topBefore = s.top();
    const auto newMessages = [&s]() {
        return s.list->findChild<QPushButton*>(QStringLiteral("btnNewMessages"));
    };
    QVERIFY(!newMessages() || !newMessages()->isVisible());

    list.append(numberedRecords(2, QStringLiteral("late")));
    QVERIFY(s.fill(list));
    QPushButton* button = newMessages();
    const auto lastVisible = [&s]() {
        const auto shown = s.visibleItems();
        return shown.isEmpty() ? -1 : shown.last().first;
    };
    if (atEnd) {
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(lastVisible(), 61);
        QVERIFY(!button || !button->isVisible());
        return;
    }
    QCOMPARE(s.top(), topBefore);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("2条新留言"));
    QVERIFY(s.list->rect().contains(button->geometry()));
    QVERIFY(button->geometry().bottom() >= s.list->height() - 20);

    // One more comes before the streamer looks: counted too.
    list.append(numberedRecords(1, QStringLiteral("later")));
    QVERIFY(s.fill(list));
    QCOMPARE(button->text(), QStringLiteral("3条新留言"));

    button->click();
    QTRY_VERIFY(s.row(60));
    QVERIFY(s.list->viewport()->rect().intersects(s.list->visualRect(s.list->model()->index(60, 0))));
    QVERIFY(!button->isVisible());
}

// A list grows past the view, at its end or at its start. Only a streamer at the end of a list that did not
// fit sees the messages added at the end; a list that fitted keeps its first rows in view, and otherwise the
// record at the view's top stays there.
void tst_CoinNoteList::viewFollowsTheEndOnlyFromTheEndOfAListThatDidNotFit_data() {
    QTest::addColumn<int>("records");
    // Where the view is before: 0 the top, -1 the end, else that many pixels down.
    QTest::addColumn<int>("scrolledTo");
    QTest::addColumn<bool>("growsAtEnd");
    // What is expected after: the end in view, else the id at the view's top (empty: the same as before).
    QTest::addColumn<bool>("followsEnd");
    QTest::addColumn<QString>("topId");
    QTest::addRow("fits, grows at end") << 2 << 0 << true << false << QStringLiteral("r-0");
    QTest::addRow("fits, grows at start") << 2 << 0 << false << false << QStringLiteral("new-0");
    QTest::addRow("does not fit, at end, grows at end") << 40 << -1 << true << true << QString();
    QTest::addRow("does not fit, at end, grows at start") << 40 << -1 << false << false << QString();
    QTest::addRow("does not fit, up the list, grows at end") << 40 << 200 << true << false << QString();
    QTest::addRow("does not fit, up the list, grows at start") << 40 << 200 << false << false << QString();
    QTest::addRow("does not fit, at top, grows at end") << 40 << 0 << true << false << QStringLiteral("r-0");
}

void tst_CoinNoteList::viewFollowsTheEndOnlyFromTheEndOfAListThatDidNotFit() {
    QFETCH(int, records);
    QFETCH(int, scrolledTo);
    QFETCH(bool, growsAtEnd);
    QFETCH(bool, followsEnd);
    QFETCH(QString, topId);
    ShownList s;
    QVERIFY(s.ready);
    QList<CoinNoteInfo> list = numberedRecords(records);
    QVERIFY(s.fill(list));
    QScrollBar* bar = s.list->verticalScrollBar();
    QCOMPARE(bar->maximum() > 0, records > 2);
    bar->setValue(scrolledTo < 0 ? bar->maximum() : scrolledTo);
    const QPair<int, int> before = s.top();
    const QString idBefore = s.list->recordAt(before.first).msgId;

    const QList<CoinNoteInfo> added = numberedRecords(30, QStringLiteral("new"));
    QVERIFY(s.fill(growsAtEnd ? list + added : added + list));
    QVERIFY(bar->maximum() > 0);
    if (followsEnd) {
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(s.visibleItems().last().first, s.list->count() - 1);
        return;
    }
    const QPair<int, int> after = s.top();
    QCOMPARE(s.list->recordAt(after.first).msgId, topId.isEmpty() ? idBefore : topId);
    QCOMPARE(after.second, topId.isEmpty() ? before.second : 0);
    QVERIFY(s.row(after.first));
}

void tst_CoinNoteList::listShownCarriesCountAndCoinSum() {
    ShownList s;
    QVERIFY(s.ready);
    QSignalSpy shown(s.list, &CoinNoteList::sglListShown);
    // Sums past a 32-bit int.
    s.list->setMessageList({record(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("x"), 2000000000),
                            record(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("y"), 2000000000),
                            record(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("x"), 7)});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().at(0).toInt(), 3);
    QCOMPARE(shown.first().at(1).toLongLong(), Q_INT64_C(4000000007));
    s.list->setMessageList({});
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().at(0).toInt(), 0);
}

QTEST_MAIN(tst_CoinNoteList)
#include "tst_coinnotelist.moc"
