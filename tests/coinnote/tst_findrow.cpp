#include "coinnotedlg.h"
#include "coinnotelist.h"
#include "listprobe.h"
#include "listviewchoice.h"
#include "managertestfixture.h"
#include "namedpart.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>

namespace {

// n records; every third message holds "Gift", amounts repeat so that ties are common.
QList<CoinNoteInfo> numbered(int n, int firstId = 0) {
    QList<CoinNoteInfo> list;
    for (int i = firstId; i < firstId + n; ++i)
        list.append(
            record(QStringLiteral("m-%1").arg(i), QStringLiteral("Viewer %1").arg(i),
                   QStringLiteral("text %1%2").arg(i).arg(i % 3 == 0 ? QStringLiteral(" Gift") : QString()),
                   (i * 7) % 5 * 10));
    return list;
}

// A refresh as a room brings it: some recalled, some pinned, amounts changed, the server's order turned.
QList<CoinNoteInfo> refreshed(const QList<CoinNoteInfo>& before, int step) {
    QList<CoinNoteInfo> after;
    for (int i = 0; i < before.size(); ++i) {
        if ((i + step) % 4 == 0)
            continue;
        CoinNoteInfo info = before.at(i);
        if (i % 5 == step)
            info.coins += 15;
        after.append(info);
    }
    after.append(numbered(before.size() / 3 + 1, 100000 * (step + 1)));
    if (step == 2)
        std::reverse(after.begin(), after.end());
    return after;
}

// The ids the streamer should see: the texts are ASCII, so lower case is folding enough here.
QStringList expectedIds(const QList<CoinNoteInfo>& server, const QString& query, bool byCoins) {
    QList<CoinNoteInfo> kept;
    for (const CoinNoteInfo& info : server)
        if (info.userName.toLower().contains(query.toLower()) || info.msg.toLower().contains(query.toLower()))
            kept.append(info);
    if (byCoins)
        std::stable_sort(kept.begin(), kept.end(),
                         [](const CoinNoteInfo& a, const CoinNoteInfo& b) { return a.coins > b.coins; });
    QStringList ids;
    for (const CoinNoteInfo& info : kept)
        ids.append(info.msgId);
    return ids;
}

} // namespace

// The manager's window, shown, with the search row's parts.
class FindWindow {
public:
    FindWindow()
        : dlg(fixture.dialog()) {
        dlg->show();
        exposed = QTest::qWaitForWindowExposed(dlg);
    }

    template <typename T>
    T* part(const char* name) const {
        return namedPart<T>(dlg, name);
    }
    CoinNoteList* list() const { return part<CoinNoteList>("listWidget"); }
    QLineEdit* search() const { return part<QLineEdit>("leSearch"); }
    QComboBox* sort() const { return part<QComboBox>("cbSort"); }
    QWidget* row() const { return part<QWidget>("wdgSearch"); }

    // Hands the list over and waits for its rows.
    bool show(const QList<CoinNoteInfo>& records) {
        QSignalSpy shown(list(), &CoinNoteList::sglListShown);
        dlg->setMessageList(records);
        return !shown.isEmpty() || shown.wait(30000);
    }
    // The ids of the rows, in the order shown.
    QStringList shownIds() const {
        QStringList ids;
        for (int i = 0; i < list()->count(); ++i)
            ids.append(list()->recordAt(i).msgId);
        return ids;
    }

    ManagerFixture fixture;
    CoinNoteDlg* dlg = nullptr;
    bool exposed = false;
};

class tst_FindRow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void searchAndOrderHoldThroughRefreshes_data();
    void searchAndOrderHoldThroughRefreshes();
    void escapeClearsTheSearchBeforeClosing();
    void ctrlFReachesTheSearchFromAnywhere_data();
    void ctrlFReachesTheSearchFromAnywhere();
    void rowShowsWhenTheListDoesNotFit_data();
    void rowShowsWhenTheListDoesNotFit();
    void choiceOutlivesTheWindow();
    void tabReachesTheSearchAndTheOrder();
};

void tst_FindRow::initTestCase() {
    // Chinese groups thousands with commas and keeps the source texts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void tst_FindRow::searchAndOrderHoldThroughRefreshes_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("byCoins");

    // A short list (filled within the call) and a long one (worked out aside): searching alone, sorting
    // alone, both, a search typed in another case, and one that matches nothing.
    for (const int size : {60, 1200}) {
        QTest::addRow("%d, amount only", size) << size << QString() << true;
        QTest::addRow("%d, search only", size) << size << QStringLiteral("gift") << false;
        QTest::addRow("%d, search and amount", size) << size << QStringLiteral("gift") << true;
        QTest::addRow("%d, other case", size) << size << QStringLiteral("VIEWER 2") << false;
        QTest::addRow("%d, no match", size) << size << QStringLiteral("zzz") << true;
    }
}

void tst_FindRow::searchAndOrderHoldThroughRefreshes() {
    QFETCH(int, size);
    QFETCH(QString, query);
    QFETCH(bool, byCoins);

    FindWindow w;
    QVERIFY(w.exposed);
    QList<CoinNoteInfo> server = numbered(size);
    QVERIFY(w.show(server));
    QTest::keyClicks(w.search(), query);
    w.sort()->setCurrentIndex(byCoins ? 1 : 0);
    auto* summary = w.part<QLabel>("lbSummary");
    auto* noMatch = w.part<QLabel>("lbNoMatch");
    for (int step = 0; step <= 3; ++step) {
        if (step > 0) {
            server = refreshed(server, step);
            QVERIFY(w.show(server));
        }
        const QStringList expected = expectedIds(server, query, byCoins);
        QTRY_COMPARE(w.shownIds(), expected);
        // One item per shown record: nothing lost, nothing twice.
        QCOMPARE(w.list()->count(), expected.size());
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), expected.size());
        qint64 coins = 0;
        for (const CoinNoteInfo& info : qAsConst(server))
            coins += info.coins;
        QString line = QStringLiteral("共 %1 条 · %2 金币")
                           .arg(QLocale().toString(server.size()), QLocale().toString(coins));
        if (!query.isEmpty())
            line += QStringLiteral(" · %1 条匹配").arg(QLocale().toString(expected.size()));
        QTRY_COMPARE(summary->text(), line);
        QCOMPARE(noMatch->isVisible(), expected.isEmpty());
        QCOMPARE(w.part<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        QVERIFY(w.row()->isVisible());
    }
}

void tst_FindRow::escapeClearsTheSearchBeforeClosing() {
    FindWindow w;
    QVERIFY(w.exposed);
    const QList<CoinNoteInfo> server = numbered(60);
    QVERIFY(w.show(server));
    w.search()->setFocus();
    QTest::keyClicks(w.search(), QStringLiteral("zzz"));
    QTRY_VERIFY(w.part<QLabel>("lbNoMatch")->isVisible());
    QCOMPARE(w.part<QLabel>("lbNoMatch")->text(), QStringLiteral("无匹配的留言"));

    QTest::keyClick(w.search(), Qt::Key_Escape);
    QCOMPARE(w.search()->text(), QString());
    QVERIFY(w.dlg->isVisible());
    QTRY_COMPARE(w.shownIds(), expectedIds(server, QString(), false));
    QVERIFY(!w.part<QLabel>("lbNoMatch")->isVisible());
    QCOMPARE(w.fixture.closedSignals, 0);

    // On an empty field Escape closes the window, as it does anywhere in it.
    QTest::keyClick(w.search(), Qt::Key_Escape);
    QVERIFY(!w.dlg->isVisible());
    QCOMPARE(w.fixture.closedSignals, 1);
}

void tst_FindRow::ctrlFReachesTheSearchFromAnywhere_data() {
    QTest::addColumn<QString>("from");

    // The list and the switch: where the keyboard usually is.
    QTest::addRow("list") << QStringLiteral("listWidget");
    QTest::addRow("switch") << QStringLiteral("btnSwitch");
}

void tst_FindRow::ctrlFReachesTheSearchFromAnywhere() {
    QFETCH(QString, from);

    FindWindow w;
    QVERIFY(w.exposed);
    // Two rows fit: the row stays hidden until asked for.
    QVERIFY(w.show(numbered(2)));
    QVERIFY(!w.row()->isVisible());
    auto* start = w.dlg->findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());

    QTest::keySequence(start, QKeySequence::Find);
    QTRY_VERIFY(w.row()->isVisible());
    QVERIFY(w.search()->hasFocus());
    QTest::keyClicks(w.search(), QStringLiteral("viewer 1"));
    QTRY_COMPARE(w.shownIds(), QStringList{QStringLiteral("m-1")});
}

void tst_FindRow::rowShowsWhenTheListDoesNotFit_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("shown");

    // A few rows fit the view; sixty do not.
    QTest::addRow("fits") << 3 << false;
    QTest::addRow("does not fit") << 60 << true;
}

void tst_FindRow::rowShowsWhenTheListDoesNotFit() {
    QFETCH(int, size);
    QFETCH(bool, shown);

    FindWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.show(numbered(size)));
    QCOMPARE(w.row()->isVisible(), shown);
    // A refresh of the same list leaves it as it is: the row's own room does not make it come and go.
    QVERIFY(w.show(numbered(size)));
    QCOMPARE(w.row()->isVisible(), shown);
}

void tst_FindRow::choiceOutlivesTheWindow() {
    FindWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.show(numbered(60)));
    QTest::keyClicks(w.search(), QStringLiteral("gift"));
    w.sort()->setCurrentIndex(1);
    QCOMPARE(w.fixture.mgr->listViewChoice().query, QStringLiteral("gift"));
    QCOMPARE(w.fixture.mgr->listViewChoice().sort, ListViewChoice::CoinsHighFirst);

    // Closed and opened again, and a window made anew by the same manager: the search and order stay.
    w.fixture.mgr->closeDialog();
    w.fixture.mgr->showDialog();
    QCOMPARE(w.search()->text(), QStringLiteral("gift"));
    CoinNoteDlg again(w.fixture.mgr.get(), &w.fixture.window);
    QCOMPARE(namedPart<QLineEdit>(&again, "leSearch")->text(), QStringLiteral("gift"));
    QCOMPARE(namedPart<QComboBox>(&again, "cbSort")->currentIndex(), 1);
    const QList<CoinNoteInfo> server = numbered(30);
    auto* list = namedPart<CoinNoteList>(&again, "listWidget");
    again.setMessageList(server);
    QStringList ids;
    QTRY_COMPARE(list->count(), expectedIds(server, QStringLiteral("gift"), true).size());
    for (int i = 0; i < list->count(); ++i)
        ids.append(list->recordAt(i).msgId);
    QCOMPARE(ids, expectedIds(server, QStringLiteral("gift"), true));
}

void tst_FindRow::tabReachesTheSearchAndTheOrder() {
    FindWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.show(numbered(60)));
    QVERIFY(w.row()->isVisible());
    auto* switchButton = w.part<QWidget>("btnSwitch");
    switchButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(switchButton->hasFocus());
    QTest::keyClick(w.dlg->focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(w.search()->hasFocus());
    QTest::keyClick(w.search(), Qt::Key_Tab);
    QTRY_VERIFY(w.sort()->hasFocus());
    QTest::keyClick(w.sort(), Qt::Key_Tab);
    QTRY_VERIFY(w.list()->hasFocus());
    // Named for a screen reader, the field by its purpose and the order by what it chooses.
    QCOMPARE(w.search()->accessibleName(), QStringLiteral("搜索留言"));
    QCOMPARE(w.search()->placeholderText(), QStringLiteral("搜索名字或留言"));
    QCOMPARE(w.sort()->accessibleName(), QStringLiteral("排序方式"));
    QCOMPARE(w.sort()->itemText(0), QStringLiteral("默认顺序"));
    QCOMPARE(w.sort()->itemText(1), QStringLiteral("金额从高到低"));
}

QTEST_MAIN(tst_FindRow)
#include "tst_findrow.moc"
