/*
 * Scripts the life of a message list, with records arriving, the view scrolling, the window
 * closing and time passing, and checks which records still count as new. The tests work on a
 * MarkedList: fill hands over records and returns once the list reports them shown, and the clock
 * is then moved by hand. The first fill only sets what is already known, so a test needs a second
 * one before anything is marked. One table-driven test covers when marks come and go; the others
 * check how a mark looks and what a screen reader gets.
 */
#include "coinnoteinfo.h"
#include "coinnoteitemwdg.h"
#include "coinnotelist.h"
#include "fakeclock.h"
#include "kxstylesheet.h"
#include "listprobe.h"
#include "newmarks.h"
#include "styledlist.h"

#include <QAccessible>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Rows of one line each, all of the same height, so a screen holds the first few and the last are far down.
QList<CoinNoteInfo> recordsWith(const QStringList& ids) {
    // The id goes into the viewer's name and the message too, so a check can tell rows apart by
    // their text, as "viewer x" does below.
    QList<CoinNoteInfo> list;
    for (const QString& id : ids)
        list.append(record(id, QStringLiteral("viewer ") + id, QStringLiteral("message ") + id, 10));
    return list;
}

// numbered(3) gives r0, r1, r2. The number equals the index, which the "change r2" step relies on
// to find its record.
QStringList numbered(int n) {
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << QStringLiteral("r%1").arg(i);
    return ids;
}

} // namespace

// The list as the window holds it, inside a window that carries the stylesheet, on a clock the test moves.
class MarkedList : public StyledList {
public:
    bool fill(const QStringList& ids) {
        // The spy must exist before the list is set: a signal sent during the call is then already
        // counted, and only a later one has to be waited for. wait() alone would miss the first
        // case and time out.
        QSignalSpy shown(list, &CoinNoteList::sglListShown);
        list->setMessageList(recordsWith(ids));
        return !shown.isEmpty() || shown.wait(10000);
    }
    // The ids marked new among those the list holds, in its order; the rows on screen must agree.
    QStringList marked() const {
        QStringList ids;
        for (const CoinNoteInfo& info : list->recordsAsShown()) {
            if (list->newMarks().isNew(info.msgId))
                ids << info.msgId;
        }
        return ids;
    }
    bool rowsAgree() const {
        for (int i = 0; i < list->count(); ++i) {
            // A record without a row widget is passed over, so a mark far down is compared only
            // once its row exists.
            CoinNoteItemWdg* row = rowOf(list, i);
            if (row && row->hasNewMark() != list->newMarks().isNew(list->recordAt(i).msgId))
                return false;
        }
        return true;
    }

    FakeClock clock;
};

// A fresh MarkedList is built for each test and each table row, so no marks or elapsed time carry
// over.
class tst_NewMarks : public QObject {
    Q_OBJECT

private slots:
    void markLastsUntilInViewForASecond_data();
    void markLastsUntilInViewForASecond();
    void markIsAnAccentDotLeftOfTheAvatar();
    void screenReaderHearsNewBeforeTheRow();
};

void tst_NewMarks::markLastsUntilInViewForASecond_data() {
    // "marked" is in list order from the top. "arrived" counts only what the last list brought,
    // not the total over all steps.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<int>("arrived");

    // "list N+a,b": the 30 numbered records, with a and b first (N: "top") or after them ("end"); the view
    // starts at the top, where the first five rows fit and the last ones are far out of view.
    QTest::addRow("the first list: nothing came before it")
        << QStringList{"list top+x"} << QStringList{} << 0;
    QTest::addRow("arrived far down, never seen")
        << QStringList{"list", "list end+x", "wait 5000"} << QStringList{"x"} << 1;
    // With the next row this pins the limit: 999 ms in view keeps the mark, 1000 ms removes it.
    QTest::addRow("arrived in view, seen for 999 ms")
        << QStringList{"list", "list top+x", "wait 999"} << QStringList{"x"} << 1;
    QTest::addRow("arrived in view, seen for a second")
        << QStringList{"list", "list top+x", "wait 1000"} << QStringList{} << 1;
    // The second list holds x again, which is no new arrival, so the count is 1 for y alone.
    QTest::addRow("two arrived, the one in view seen")
        << QStringList{"list", "list top+x", "list top+x,end+y", "wait 1000"} << QStringList{"y"} << 1;
    QTest::addRow("scrolled to, seen for a second")
        << QStringList{"list", "list end+x", "bottom", "wait 1000"} << QStringList{} << 1;
    // x is in view for 600 ms twice, 1200 ms in total, but never for 1000 ms in one stretch, so it
    // stays marked.
    QTest::addRow("scrolled to and away before a second: the second starts again")
        << QStringList{"list", "list end+x", "bottom", "wait 600", "top", "wait 600", "bottom", "wait 600"}
        << QStringList{"x"} << 1;
    // The 5000 ms behind a closed window count for nothing; only the 999 ms after opening do.
    QTest::addRow("arrived while the window was closed, marked when it opens")
        << QStringList{"list", "close", "list top+x", "wait 5000", "open", "wait 999"} << QStringList{"x"}
        << 1;
    QTest::addRow("closed before its second: the second starts again")
        << QStringList{"list", "list top+x", "wait 600", "close", "wait 600", "open", "wait 600"}
        << QStringList{"x"} << 1;
    QTest::addRow("open again and seen for a second")
        << QStringList{"list", "close", "list top+x", "open", "wait 1000"} << QStringList{} << 1;
    QTest::addRow("a changed message is not a new one")
        << QStringList{"list", "change r2"} << QStringList{} << 0;
    // The plain "list" step drops x. When x returns together with y, both count as arrivals, hence
    // 2.
    QTest::addRow("a marked message that went is forgotten, and new when it comes back")
        << QStringList{"list", "list end+x", "list", "list top+y,end+x"} << QStringList{"y", "x"} << 2;
    // A list that brings hundreds at once is another room or a list seen anew, not arrivals.
    QStringList manyNew;
    for (int k = 0; k < NewMarks::maxArrivals; ++k)
        manyNew << QStringLiteral("n%1").arg(k);
    QTest::addRow("as many as arrive between two lists")
        << QStringList{"list", QStringLiteral("list end+many%1").arg(NewMarks::maxArrivals)} << manyNew
        << NewMarks::maxArrivals;
    QTest::addRow("more at once: a list seen anew")
        << QStringList{"list", QStringLiteral("list end+many%1").arg(NewMarks::maxArrivals + 1)}
        << QStringList{} << 0;
    // The first list marks nothing, not even x. After the empty one, x and all 30 numbered records
    // are new: 31.
    QTest::addRow("a list of none keeps nothing; all that follows is new")
        << QStringList{"list end+x", "empty", "list top+x"} << (QStringList{"x"} + numbered(30)) << 31;
}

void tst_NewMarks::markLastsUntilInViewForASecond() {
    QFETCH(QStringList, steps);
    MarkedList f;
    QVERIFY(f.ready);
    QScrollBar* bar = f.list->verticalScrollBar();
    for (const QString& step : qAsConst(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString& verb = words.first();
        if (verb == QLatin1String("list")) {
            // Each "list" step starts again from the bare 30, so a record added earlier is gone
            // unless the step names it again.
            QStringList ids = numbered(30);
            // A bare "list" has no second word; value(1) then gives an empty string, which splits
            // into no additions.
            for (const QString& added : words.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString id = added.section(QLatin1Char('+'), 1);
                if (id.startsWith(QLatin1String("many"))) {
                    for (int k = 0; k < id.mid(4).toInt(); ++k)
                        ids.append(QStringLiteral("n%1").arg(k));
                } else if (added.startsWith(QLatin1String("top")))
                    ids.prepend(id);
                else
                    ids.append(id);
            }
            QVERIFY(f.fill(ids));
        } else if (verb == QLatin1String("empty")) {
            QVERIFY(f.fill({}));
        } else if (verb == QLatin1String("change")) {
            QList<CoinNoteInfo> changed = recordsWith(numbered(30));
            // Only the text changes; the id stays, and the expected result is no mark and no
            // arrival.
            changed[words.at(1).mid(1).toInt()].msg = QStringLiteral("another text");
            QSignalSpy shown(f.list, &CoinNoteList::sglListShown);
            f.list->setMessageList(changed);
            QVERIFY(!shown.isEmpty() || shown.wait());
        } else if (verb == QLatin1String("wait")) {
            f.clock.advance(words.at(1).toInt());
        } else if (verb == QLatin1String("bottom") || verb == QLatin1String("top")) {
            bar->setValue(verb == QLatin1String("top") ? 0 : bar->maximum());
        } else if (verb == QLatin1String("close")) {
            f.window.hide();
        } else if (verb == QLatin1String("open")) {
            f.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        }
        // Checked after every step, so a row that shows a stale mark fails at the step that caused
        // it, named in the message.
        QVERIFY2(f.rowsAgree(), qPrintable(step));
    }
    QTEST(f.marked(), "marked");
    QTEST(f.list->newMarks().lastArrived(), "arrived");
}

// The mark is the look: a dot of the window's accent left of the avatar, on a row that otherwise looks as
// one without it.
void tst_NewMarks::markIsAnAccentDotLeftOfTheAvatar() {
    MarkedList f;
    QVERIFY(f.ready);
    // Without this first fill x would belong to the first list and get no mark.
    QVERIFY(f.fill(numbered(3)));
    QVERIFY(f.fill(QStringList{"x"} + numbered(3)));
    CoinNoteItemWdg* marked = rowOf(f.list, 0);
    CoinNoteItemWdg* plain = rowOf(f.list, 1);
    QVERIFY(marked && plain);
    QVERIFY(marked->hasNewMark());
    QVERIFY(!plain->hasNewMark());

    auto* avatar = marked->findChild<QWidget*>(QStringLiteral("lbImg"));
    const QPoint avatarTopLeft = avatar->mapTo(marked, QPoint(0, 0));
    // Halfway between the row's left edge and the avatar, level with the avatar's middle.
    const QPoint dot(avatarTopLeft.x() / 2, avatarTopLeft.y() + avatar->height() / 2);
    const QImage withMark = marked->grab().toImage();
    const QImage without = plain->grab().toImage();
    const QColor accent = withMark.pixelColor(dot);
    QVERIFY2(accent.blue() > 200 && accent.green() > 150 && accent.red() < 80, qPrintable(accent.name()));
    // The unmarked row must show plain background at that spot; a corner pixel of the marked row
    // serves as the reference.
    QCOMPARE(without.pixelColor(dot), withMark.pixelColor(2, 2));

    // Seen for a second, the row looks as any other; only the margin left of the avatar had changed.
    f.clock.advance(NewMarks::seenAfterMs);
    QVERIFY(!marked->hasNewMark());
    const QImage seen = marked->grab().toImage();
    QCOMPARE(seen.pixelColor(dot), without.pixelColor(dot));
    QCOMPARE(seen.size(), withMark.size());
    for (int y = 0; y < seen.height(); ++y) {
        // Starts at the avatar's left edge, leaving out the margin where the dot was; from there
        // on the pixels must be identical.
        for (int x = avatarTopLeft.x(); x < seen.width(); ++x) {
            if (seen.pixel(x, y) != withMark.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("differs at %1, %2").arg(x).arg(y)));
        }
    }
}

// A screen reader hears "新" first, on the list's row and on the row widget, until the mark goes.
void tst_NewMarks::screenReaderHearsNewBeforeTheRow() {
    MarkedList f;
    QVERIFY(f.ready);
    QVERIFY(f.fill(numbered(3)));
    QVERIFY(f.fill(QStringList{"x"} + numbered(3)));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.list);
    QVERIFY(view);
    QAccessibleInterface* newRow = view->child(0);
    QAccessibleInterface* oldRow = view->child(1);
    QVERIFY(newRow && oldRow);
    QVERIFY2(newRow->text(QAccessible::Name).startsWith(QStringLiteral("新，")),
             qPrintable(newRow->text(QAccessible::Name)));
    QVERIFY(newRow->text(QAccessible::Name).contains(QStringLiteral("viewer x")));
    QVERIFY(!oldRow->text(QAccessible::Name).contains(QStringLiteral("新")));
    QVERIFY(rowOf(f.list, 0)->accessibleDescription().startsWith(QStringLiteral("新，")));
    QVERIFY(!rowOf(f.list, 1)->accessibleDescription().contains(QStringLiteral("新")));

    f.clock.advance(NewMarks::seenAfterMs);
    // The row is asked for again, so the answer does not depend on the interface obtained while
    // the mark was there.
    QVERIFY(!view->child(0)->text(QAccessible::Name).contains(QStringLiteral("新")));
    QVERIFY(!rowOf(f.list, 0)->accessibleDescription().contains(QStringLiteral("新")));
}

QTEST_MAIN(tst_NewMarks)
#include "tst_newmarks.moc"
