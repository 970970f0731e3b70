#include "arrivalannouncer.h"
#include "coinnotedlg.h"
#include "coinnoteinfo.h"
#include "coinnotelist.h"
#include "currentrowmark.h"
#include "fakeclock.h"
#include "heardevents.h"
#include "kxstylesheet.h"
#include "listprobe.h"
#include "namedpart.h"
#include "recordlist.h"
#include "styledlist.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// recordList's records with a name and a text a reader can tell apart: "viewer <id>", "message <id>".
QList<CoinNoteInfo> named(const QString& written) {
    QList<CoinNoteInfo> list = recordList(written);
    for (CoinNoteInfo& info : list) {
        if (info.userName.isEmpty())
            info.userName = QStringLiteral("viewer ") + info.msgId;
        if (info.msg.isEmpty())
            info.msg = QStringLiteral("message ") + info.msgId;
    }
    return list;
}

// n records "r0" to "r<n-1>", each a few lines tall.
QString numbered(int n) {
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << QStringLiteral("r%1").arg(i);
    return ids.join(QLatin1Char(' '));
}

// The list in a window with the window's stylesheet, at the list page's size.
class ReadList : public StyledList {
public:
    bool fill(const QList<CoinNoteInfo>& records) {
        QSignalSpy shown(list, &CoinNoteList::sglListShown);
        list->setMessageList(records);
        return !shown.isEmpty() || shown.wait(20000);
    }
    QString currentId() const {
        return list->currentRow() >= 0 ? list->recordAt(list->currentRow()).msgId : QString();
    }
    void makeCurrent(const QString& id) {
        for (int i = 0; i < list->count(); ++i)
            if (list->recordAt(i).msgId == id)
                list->setCurrentRow(i);
    }
    QAccessibleInterface* view() const { return QAccessible::queryAccessibleInterface(list); }
};

// The refills the current row and the reader's nodes are tried with: the list before, its current record,
// the list after, and the record current after it.
void addRefills() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("currentAfter");
    QTest::addRow("its content changed") << "a b c d"
                                         << "c"
                                         << "a b c=edited d"
                                         << "c";
    QTest::addRow("a record before it went") << "a b c d"
                                             << "c"
                                             << "a c d"
                                             << "c";
    QTest::addRow("records came before it") << "a b c d"
                                            << "c"
                                            << "x y a b c d"
                                            << "c";
    QTest::addRow("it moved up") << "a b c d e"
                                 << "d"
                                 << "d a b c e"
                                 << "d";
    QTest::addRow("it moved down") << "a b c d e"
                                   << "b"
                                   << "a c d e b"
                                   << "b";
    QTest::addRow("moved while another went") << "a b c d e"
                                              << "e"
                                              << "e a c d"
                                              << "e";
    QTest::addRow("it went: the next one") << "a b c d"
                                           << "b"
                                           << "a c d"
                                           << "c";
    QTest::addRow("it went with the next: the one after") << "a b c d"
                                                          << "b"
                                                          << "a d"
                                                          << "d";
    QTest::addRow("the last went: the one before") << "a b c d"
                                                   << "d"
                                                   << "a b c"
                                                   << "c";
    QTest::addRow("it went, the next moved away") << "a b c d"
                                                  << "b"
                                                  << "c a d"
                                                  << "c";
    QTest::addRow("all went: the same place") << "a b c d"
                                              << "c"
                                              << "w x y z"
                                              << "y";
    QTest::addRow("all went, fewer came") << "a b c d"
                                          << "d"
                                          << "w x"
                                          << "x";
}

} // namespace

class tst_CoinNoteListAccessible : public QObject {
    Q_OBJECT

private slots:
    void currentRowFollowsItsRecord_data();
    void currentRowFollowsItsRecord();
    void readerNodesFollowTheirRecords_data();
    void readerNodesFollowTheirRecords();
    void focusNamesTheRecordThatBecameCurrent_data();
    void focusNamesTheRecordThatBecameCurrent();
    void enteringTheListNamesTheCurrentRow();
    void currentRowOutOfSightMarksTheEdge_data();
    void currentRowOutOfSightMarksTheEdge();
    void arrivalsAreAnnouncedPolitelyAtMostOnceASecond();
    void staleListIsAnnouncedOnceWhenItBegins();
    void newMessagesButtonIsReachedByTabAndByReaders();
};

// The keyboard's current row stays on its record whatever the refill does around it; when its record goes,
// the row that took its place is current.
void tst_CoinNoteListAccessible::currentRowFollowsItsRecord_data() {
    addRefills();
}

void tst_CoinNoteListAccessible::currentRowFollowsItsRecord() {
    QFETCH(QString, before);
    QFETCH(QString, current);
    QFETCH(QString, after);
    QFETCH(QString, currentAfter);
    ReadList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(named(before)));
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    s.makeCurrent(current);
    QCOMPARE(s.currentId(), current);
    QVERIFY(s.fill(named(after)));
    QCOMPARE(s.currentId(), currentAfter);
    // The view's own item is the current one, so keys go on from there.
    const int at = s.list->currentRow();
    QTest::keyClick(s.list, Qt::Key_Down);
    QCOMPARE(s.list->currentRow(), qMin(at + 1, s.list->count() - 1));
}

// A reader's node of a row is its record's: after the refill the same node names the same message, wherever
// it went; the nodes of the records that went are told gone, the rows that came are told added.
void tst_CoinNoteListAccessible::readerNodesFollowTheirRecords_data() {
    addRefills();
}

void tst_CoinNoteListAccessible::readerNodesFollowTheirRecords() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    HeardEvents heard;
    if (!HeardEvents::available())
        QSKIP("no way to switch accessibility on");
    ReadList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(named(before)));
    QHash<QString, QAccessible::Id> nodes;
    for (int i = 0; i < s.list->count(); ++i)
        nodes.insert(s.list->recordAt(i).msgId, QAccessible::uniqueId(s.view()->child(i)));
    heard.clear();
    QVERIFY(s.fill(named(after)));

    QAccessibleInterface* view = s.view();
    QSet<QString> kept;
    QList<QAccessible::Id> came;
    for (int j = 0; j < s.list->count(); ++j) {
        const CoinNoteInfo& info = s.list->recordAt(j);
        QAccessibleInterface* row = view->child(j);
        QVERIFY(row->text(QAccessible::Name).contains(info.msg));
        QCOMPARE(view->indexOfChild(row), j);
        if (nodes.contains(info.msgId)) {
            kept.insert(info.msgId);
            QCOMPARE(QAccessible::uniqueId(row), nodes.value(info.msgId));
        } else {
            came << QAccessible::uniqueId(row);
        }
    }
    // Rows that come into a list keeping some are told one by one; a list replaced whole is told reordered.
    for (QAccessible::Id id : qAsConst(came))
        QVERIFY(kept.isEmpty() || heard.nodesOf(QAccessible::ObjectCreated).contains(id));
    QList<QAccessible::Id> gone;
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it)
        if (!kept.contains(it.key()))
            gone << it.value();
    QList<QAccessible::Id> told = heard.nodesOf(QAccessible::ObjectDestroyed);
    std::sort(gone.begin(), gone.end());
    std::sort(told.begin(), told.end());
    QCOMPARE(told, gone);
    QVERIFY(!heard.nodesOf(QAccessible::ObjectReorder).isEmpty());
}

// With the focus in the list, a refill that takes the current record away tells a reader the node of the
// record now current, and only that: none of the rows the view's index passed over on the way.
void tst_CoinNoteListAccessible::focusNamesTheRecordThatBecameCurrent_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("current");
    // A long list goes in over several turns, its items taken out and put in on their own.
    QTest::addRow("a short list") << 6 << 2;
    QTest::addRow("a list filled over turns") << 3000 << 2;
}

void tst_CoinNoteListAccessible::focusNamesTheRecordThatBecameCurrent() {
    QFETCH(int, records);
    QFETCH(int, current);
    HeardEvents heard;
    if (!HeardEvents::available())
        QSKIP("no way to switch accessibility on");
    ReadList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(named(numbered(records))));
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    s.list->setCurrentRow(current);
    QList<CoinNoteInfo> after = named(numbered(records));
    // The current record goes and the one before it moves to the end.
    after.removeAt(current);
    after.append(after.takeAt(current - 1));
    heard.clear();
    QVERIFY(s.fill(after));
    const QString next = QStringLiteral("message r%1").arg(current + 1);
    QCOMPARE(s.currentId(), QStringLiteral("r%1").arg(current + 1));
    const QStringList focused = heard.namesOf(QAccessible::Focus);
    QVERIFY2(!focused.isEmpty(), "no focus event");
    for (const QString& name : focused)
        QVERIFY2(name.contains(next), qPrintable(name));

    // A refill that keeps the current record tells nothing.
    heard.clear();
    QVERIFY(s.fill(named(QStringLiteral("new ")) + after));
    QCOMPARE(s.currentId(), QStringLiteral("r%1").arg(current + 1));
    QVERIFY(heard.namesOf(QAccessible::Focus).isEmpty());
}

// Tab into the list: after the list itself, a reader hears the current row's node.
void tst_CoinNoteListAccessible::enteringTheListNamesTheCurrentRow() {
    HeardEvents heard;
    if (!HeardEvents::available())
        QSKIP("no way to switch accessibility on");
    ReadList s;
    QVERIFY(s.ready);
    auto* before = new QPushButton(QStringLiteral("before"), &s.window);
    s.window.layout()->addWidget(before);
    QWidget::setTabOrder(before, s.list);
    QVERIFY(s.fill(named(numbered(10))));
    s.list->setCurrentRow(3);
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    heard.clear();
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(s.list->hasFocus());
    QTRY_VERIFY(!heard.namesOf(QAccessible::Focus).isEmpty() &&
                heard.namesOf(QAccessible::Focus).last().contains(QStringLiteral("message r3")));
}

// A current row out of sight is shown by a bar along the viewport's edge on its side, in the mark's blue;
// in sight, the edge is plain again.
void tst_CoinNoteListAccessible::currentRowOutOfSightMarksTheEdge_data() {
    QTest::addColumn<bool>("below");
    QTest::addRow("current row below the view") << true;
    QTest::addRow("current row above the view") << false;
}

void tst_CoinNoteListAccessible::currentRowOutOfSightMarksTheEdge() {
    QFETCH(bool, below);
    ReadList s;
    QVERIFY(s.ready);
    QVERIFY(s.fill(named(numbered(60))));
    s.list->setFocus();
    QTRY_VERIFY(s.list->hasFocus());
    QScrollBar* bar = s.list->verticalScrollBar();
    s.list->setCurrentRow(below ? 59 : 0);
    bar->setValue(below ? 0 : bar->maximum());
    QWidget* viewport = s.list->viewport();
    const int edgeY = below ? viewport->height() - 2 : 1;
    const int otherY = below ? 1 : viewport->height() - 2;
    const QColor blue(0x20, 0xbe, 0xf3);
    QTRY_COMPARE(viewport->grab().toImage().pixelColor(viewport->width() / 2, edgeY), blue);
    QImage shown = viewport->grab().toImage();
    QVERIFY(shown.pixelColor(viewport->width() / 2, otherY) != blue);

    // Brought into sight, the frame is round the row and the edge bar is gone.
    s.list->scrollTo(s.list->currentIndex(), QAbstractItemView::PositionAtCenter);
    const QRect row = s.list->visualRect(s.list->currentIndex());
    QTRY_COMPARE(viewport->grab().toImage().pixelColor(row.left() + 3, row.center().y()), blue);
    shown = viewport->grab().toImage();
    const int edge = below ? viewport->height() - 2 : 1;
    if (!row.contains(viewport->width() / 2, edge))
        QVERIFY(shown.pixelColor(viewport->width() / 2, edge) != blue);
}

// New paid messages while the window is open are told politely (a notification, never an alert), one
// announcement a second at most, those within the second merged into the next one; the first list is not
// news.
void tst_CoinNoteListAccessible::arrivalsAreAnnouncedPolitelyAtMostOnceASecond() {
    HeardEvents heard;
    if (!HeardEvents::available())
        QSKIP("no way to switch accessibility on");
    FakeClock clock;
    ReadList s;
    QVERIFY(s.ready);
    QList<CoinNoteInfo> list = named(QStringLiteral("a b"));
    QVERIFY(s.fill(list));
    const auto told = [&heard]() {
        QStringList names;
        for (const HeardEvents::Heard& h : heard.all())
            if (h.type == QAccessible::ObjectShow && h.role == QAccessible::Notification)
                names << h.name;
        return names;
    };
    QVERIFY(told().isEmpty());

    CoinNoteInfo bob = record(QStringLiteral("c"), QStringLiteral("Bob\u202E"), QStringLiteral("hi"), 5);
    list.prepend(bob);
    QVERIFY(s.fill(list));
    QCOMPARE(told(), QStringList{QStringLiteral("新留言：\u2068Bob\u202E\u202C\u2069，5金币")});

    // Within the second: held, then merged, the fourth and later only counted.
    clock.advance(400);
    for (int i = 0; i < 5; ++i) {
        list.append(
            record(QStringLiteral("n%1").arg(i), QStringLiteral("v%1").arg(i), QStringLiteral("x"), i + 1));
        QVERIFY(s.fill(list));
    }
    QCOMPARE(told().size(), 1);
    clock.advance(599);
    QCOMPARE(told().size(), 1);
    clock.advance(1);
    QCOMPARE(told().size(), 2);
    QCOMPARE(told().last(),
             QStringLiteral("新留言：v0，1金币；新留言：v1，2金币；新留言：v2，3金币；另有2条新留言"));
    // A second after the last, the next is told at once.
    clock.advance(1000);
    list.append(record(QStringLiteral("late"), QStringLiteral("Eve"), QStringLiteral("x"), 1));
    QVERIFY(s.fill(list));
    QCOMPARE(told().size(), 3);
    QCOMPARE(told().last(), QStringLiteral("新留言：Eve，1金币"));
    QVERIFY(heard.nodesOf(QAccessible::Alert).isEmpty());
    // Records that changed or moved are not new.
    std::reverse(list.begin(), list.end());
    list[0].msg = QStringLiteral("edited");
    clock.advance(5000);
    QVERIFY(s.fill(list));
    QCOMPARE(told().size(), 3);
}

// The stale list is told once as it begins, in the strip's words, not again at each failure after.
void tst_CoinNoteListAccessible::staleListIsAnnouncedOnceWhenItBegins() {
    HeardEvents heard;
    if (!HeardEvents::available())
        QSKIP("no way to switch accessibility on");
    CoinNoteDlg dlg(nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const auto told = [&heard]() {
        QStringList names;
        for (const HeardEvents::Heard& h : heard.all())
            if (h.type == QAccessible::ObjectShow && h.role == QAccessible::Notification)
                names << h.name;
        return names;
    };
    dlg.setListStale(true);
    dlg.setListStale(true);
    QCOMPARE(told(), QStringList{QStringLiteral("更新失败，点击重试")});
    dlg.setListStale(false);
    dlg.setListStale(true);
    QCOMPARE(told().size(), 2);
}

// The retry button and the new-messages button are nodes a reader reaches, and Tab reaches them in the
// window's order: switch, retry, list, new messages, close; each shows that it has the focus.
void tst_CoinNoteListAccessible::newMessagesButtonIsReachedByTabAndByReaders() {
    HeardEvents heard;
    if (!HeardEvents::available())
        QSKIP("no way to switch accessibility on");
    CoinNoteDlg dlg(nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* list = namedPart<CoinNoteList>(&dlg, "listWidget");
    QSignalSpy shown(list, &CoinNoteList::sglListShown);
    QList<CoinNoteInfo> records = named(numbered(40));
    dlg.setMessageList(records);
    QTRY_VERIFY(!shown.isEmpty());
    records += named(QStringLiteral("late1 late2"));
    dlg.setMessageList(records);
    QTRY_COMPARE(shown.size(), 2);
    auto* newMessages = list->findChild<QPushButton*>(QStringLiteral("btnNewMessages"));
    QVERIFY(newMessages && newMessages->isVisible());
    dlg.setListStale(true);

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
    // Reached from the window down, each node a child of the one above.
    const auto inTree = [window](QObject* object) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
        while (node && node != window) {
            QAccessibleInterface* up = node->parent();
            if (!up || up->indexOfChild(node) < 0)
                return false;
            node = up;
        }
        return node == window;
    };
    auto* retry = namedPart<QPushButton>(&dlg, "btnRetry");
    QVERIFY(inTree(retry));
    QVERIFY(inTree(newMessages));
    QAccessibleInterface* listNode = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface* buttonNode = QAccessible::queryAccessibleInterface(newMessages);
    QCOMPARE(listNode->indexOfChild(buttonNode), records.size());
    QCOMPARE(listNode->child(records.size()), buttonNode);
    QCOMPARE(buttonNode->text(QAccessible::Name), QStringLiteral("2条新留言"));

    QWidget* at = namedPart<QWidget>(&dlg, "btnSwitch");
    at->setFocus();
    QTRY_VERIFY(at->hasFocus());
    QStringList order;
    // The search row shows, as the list does not fit; the header's tools come where the path wraps.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"btnRetry", "leSearch", "cbSort", "listWidget", "btnNewMessages", "btnClose",
                                 "btnExport", "btnSound"}));

    // Focused, the new-messages button has a ring of the window's blue just outside it.
    newMessages->setFocus();
    QTRY_VERIFY(newMessages->hasFocus());
    const QColor blue(0x20, 0xbe, 0xf3);
    QTRY_VERIFY([&]() {
        const QImage image = dlg.grab().toImage();
        const QPoint left = newMessages->mapTo(&dlg, QPoint(-3, newMessages->height() / 2));
        return image.pixelColor(left) == blue || image.pixelColor(left + QPoint(1, 0)) == blue;
    }());
}

QTEST_MAIN(tst_CoinNoteListAccessible)
#include "tst_coinnotelistaccessible.moc"
