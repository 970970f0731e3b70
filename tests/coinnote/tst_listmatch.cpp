/*
 * Checks how a new list of records is matched against the one shown: which shown record each new
 * one takes, which rows can stay where they are, which heights must be measured again and where
 * the view should land. The lists are written as short strings, an id with an optional =message or
 * @name, and the expected results as strings of numbers. A match is started with the new list,
 * advanced until it reports that it is done, and only then planned with the state of the view.
 * Most tests do this in one go through a helper; the last one cuts the advance into turns and
 * compares the outcome with the uncut one.
 */
#include "listmatch.h"
#include "recordlist.h"
#include "turnbudget.h"

#include <QtTest>

namespace {

// Every shown record is 10 px high; a measured one comes out 99, so the heights tell which were measured.
constexpr int shownHeight = 10;
constexpr int measuredHeight = 99;

int measured(const QString&) {
    return measuredHeight;
}

// A match of next against shown, worked out to the end, and what it found per record.
struct Matched {
    // Runs the whole sequence, so a test only reads results. The view defaults to one with nothing
    // to anchor or count.
    Matched(const QString& shownWritten, const QString& nextWritten, const ListMatch::View& view = {})
        : shown(recordList(shownWritten)) {
        const QVector<int> heights(shown.size(), shownHeight);
        match.start(recordList(nextWritten));
        // With no budget the match has no reason to stop early, so one call must finish it. The
        // call stands outside the assert so that it also runs where asserts are compiled out.
        const bool known = match.advance(shown, heights, &measured, nullptr);
        Q_ASSERT(known);
        Q_UNUSED(known)
        match.plan(shown, view);
    }
    // For each new record the index of the shown record it takes, or -1 where it takes none and is
    // new.
    QVector<int> kept() const {
        QVector<int> values;
        for (int j = 0; j < match.incoming().size(); ++j)
            values.append(match.keptRecordOf(j));
        return values;
    }
    QVector<int> changed() const {
        QVector<int> values;
        for (int j = 0; j < match.incoming().size(); ++j)
            values.append(match.changesContent(j) ? 1 : 0);
        return values;
    }
    // Counted over the shown records, unlike the two above, which go over the new ones. A record
    // can be kept and still not stay in place, when its row has to move.
    QVector<int> inPlace() const {
        QVector<int> values;
        for (int i = 0; i < shown.size(); ++i)
            values.append(match.staysInPlace(i) ? 1 : 0);
        return values;
    }

    QList<CoinNoteInfo> shown;
    ListMatch match;
};

} // namespace

class tst_ListMatch : public QObject {
    Q_OBJECT

private slots:
    void newRecordsKeepMoveOrReplaceTheShownOnes_data();
    void newRecordsKeepMoveOrReplaceTheShownOnes();
    void theViewsTopRecordIsFoundInTheNewList_data();
    void theViewsTopRecordIsFoundInTheNewList();
    void messagesAddedAtTheEndAndTheCountedOneAreFound_data();
    void messagesAddedAtTheEndAndTheCountedOneAreFound();
    void aMatchInSlicesEqualsOneAtOnce();
};

// The rows: the same order, orders changed a little and wholly, records removed and inserted, contents
// changed (the message's change needs a measure, the name's does not), duplicated ids, and empty lists.
void tst_ListMatch::newRecordsKeepMoveOrReplaceTheShownOnes_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("inPlace");
    QTest::addColumn<QString>("leaving");
    // Kept, changed and heights hold one number per new record, inPlace one per shown record.
    // Leaving holds the shown indexes that do not stay, highest first, so that taking them out in
    // turn does not shift those still to go.
    QTest::addColumn<QString>("heights");

    QTest::addRow("the same order") << "a b c"
                                    << "a b c"
                                    << "0 1 2"
                                    << "0 0 0"
                                    << "1 1 1"
                                    << ""
                                    << "10 10 10";
    // Kept is 2 1 0, in which no two indexes rise, so only one row can stay: a, shown index 0. The
    // others leave their places but keep their heights, since their messages are the same.
    QTest::addRow("reversed: one stays") << "a b c"
                                         << "c b a"
                                         << "2 1 0"
                                         << "0 0 0"
                                         << "1 0 0"
                                         << "2 1"
                                         << "10 10 10";
    // In 3 0 1 2 the longest rising run is 0 1 2, so a, b and c stay and d alone moves, instead of
    // three rows moving past it.
    QTest::addRow("the last moved to the front") << "a b c d"
                                                 << "d a b c"
                                                 << "3 0 1 2"
                                                 << "0 0 0 0"
                                                 << "1 1 1 0"
                                                 << "3"
                                                 << "10 10 10 10";
    QTest::addRow("one moved down") << "a b c d"
                                    << "b c a d"
                                    << "1 2 0 3"
                                    << "0 0 0 0"
                                    << "0 1 1 1"
                                    << "0"
                                    << "10 10 10 10";
    QTest::addRow("one removed") << "a b c"
                                 << "a c"
                                 << "0 2"
                                 << "0 0"
                                 << "1 0 1"
                                 << "1"
                                 << "10 10";
    // The -1 is b, which has no shown record to take a height from and is therefore measured: 99
    // between two kept 10s.
    QTest::addRow("one inserted") << "a c"
                                  << "a b c"
                                  << "0 -1 1"
                                  << "0 0 0"
                                  << "1 1"
                                  << ""
                                  << "10 99 10";
    QTest::addRow("message changed: measured") << "a=x b"
                                               << "a=y b"
                                               << "0 1"
                                               << "1 0"
                                               << "1 1"
                                               << ""
                                               << "99 10";
    // The record counts as changed, but its message is the same, so the shown height is taken over
    // without a measure.
    QTest::addRow("name changed: same height") << "a@ann b"
                                               << "a@bob b"
                                               << "0 1"
                                               << "1 0"
                                               << "1 1"
                                               << ""
                                               << "10 10";
    QTest::addRow("duplicated ids in order") << "a a"
                                             << "a a"
                                             << "0 1"
                                             << "0 0"
                                             << "1 1"
                                             << ""
                                             << "10 10";
    // Each twin is found by its message, giving 1 0 with nothing changed. The two have swapped
    // places, so one row stays and the other leaves.
    QTest::addRow("duplicated ids by content") << "a=x a=y"
                                               << "a=y a=x"
                                               << "1 0"
                                               << "0 0"
                                               << "1 0"
                                               << "1"
                                               << "10 10";
    // A shown record is taken only once: the first a gets it, and the second is new and measured.
    QTest::addRow("an id more often than shown") << "a"
                                                 << "a a"
                                                 << "0 -1"
                                                 << "0 0"
                                                 << "1"
                                                 << ""
                                                 << "10 99";
    QTest::addRow("nothing shown") << ""
                                   << "a b"
                                   << "-1 -1"
                                   << "0 0"
                                   << ""
                                   << ""
                                   << "99 99";
    QTest::addRow("nothing new") << "a b"
                                 << ""
                                 << ""
                                 << ""
                                 << "0 0"
                                 << "1 0"
                                 << "";
    QTest::addRow("all new") << "a b"
                             << "x y"
                             << "-1 -1"
                             << "0 0"
                             << "0 0"
                             << "1 0"
                             << "99 99";
}

void tst_ListMatch::newRecordsKeepMoveOrReplaceTheShownOnes() {
    QFETCH(QString, shown);
    QFETCH(QString, next);
    QFETCH(QString, kept);
    QFETCH(QString, changed);
    QFETCH(QString, inPlace);
    QFETCH(QString, leaving);
    QFETCH(QString, heights);
    Matched m(shown, next);
    QCOMPARE(m.kept(), numbers(kept));
    QCOMPARE(m.changed(), numbers(changed));
    QCOMPARE(m.inPlace(), numbers(inPlace));
    QCOMPARE(m.match.leaving(), numbers(leaving));
    QCOMPARE(m.match.heights(), numbers(heights));
    // True exactly when no shown row stays. With nothing shown the list of flags is empty and
    // holds no 1, so it is true there as well.
    QCOMPARE(m.match.keepsNone(), !numbers(inPlace).contains(1));
    // The same match seen from the shown side: an index that a new record took must be marked as
    // kept. New records, with -1, have none to ask about.
    for (int j = 0; j < m.kept().size(); ++j) {
        if (m.kept().at(j) >= 0)
            QVERIFY(m.match.isKept(m.kept().at(j)));
    }
}

// The rows: the view at the very top (nothing to find), its top record kept where it went, its top record
// gone (the same place, from its top), a duplicate gone (the nearest record of its id, same offset), and a
// new list shorter than the place.
void tst_ListMatch::theViewsTopRecordIsFoundInTheNewList_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("topRecord");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("offset");

    // The anchor stays -1 although x arrives in front: a view at the very top is not tied to the
    // record it showed.
    QTest::addRow("at the very top") << "a b c"
                                     << "x a b c" << -1 << -1 << 0;
    QTest::addRow("kept, moved down") << "a b c"
                                      << "x a b c" << 1 << 2 << 5;
    QTest::addRow("kept, content changed") << "a b=x c"
                                           << "a c b=y" << 1 << 2 << 5;
    // Record 1, b, is gone, so the anchor is whatever now has index 1, here c. The offset into b
    // means nothing for c and becomes 0.
    QTest::addRow("gone: the same place") << "a b c"
                                          << "a c" << 1 << 1 << 0;
    // The one new b takes shown record 0, so the top record, 2, is left without a match. The new b
    // at index 1 has the same id and serves as the anchor, with the offset of 5 kept.
    QTest::addRow("its twin gone: the nearest of its id") << "b a b"
                                                          << "a b" << 2 << 1 << 5;
    // Index 2 does not exist in a list of one, so the anchor is held to the last record, 0.
    QTest::addRow("past the new end") << "a b c"
                                      << "x" << 2 << 0 << 0;
}

void tst_ListMatch::theViewsTopRecordIsFoundInTheNewList() {
    QFETCH(QString, shown);
    QFETCH(QString, next);
    QFETCH(int, topRecord);
    QFETCH(int, anchor);
    QFETCH(int, offset);
    ListMatch::View view;
    view.topRecord = topRecord;
    // Any offset other than 0 would do: it tells an offset carried over from one set back to the
    // record's top.
    view.topOffset = topRecord >= 0 ? 5 : 0;
    Matched m(shown, next, view);
    QCOMPARE(m.match.anchorRecord(), anchor);
    QCOMPARE(m.match.anchorOffset(), offset);
}

// The rows: records added after the last kept one, a list with none kept (nothing counts as added), the
// counted record kept, the counted record gone (the next kept one counts), and the view at the end.
void tst_ListMatch::messagesAddedAtTheEndAndTheCountedOneAreFound_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<int>("firstCounted");
    QTest::addColumn<int>("addedAtEnd");
    QTest::addColumn<int>("countedNow");

    // The last kept record is b at 1, so the added ones begin at 2.
    QTest::addRow("two added at the end") << "a b"
                                          << "a b c d" << false << -1 << 2 << -1;
    // The new record x stands before b, the last kept one, so nothing was added at the end and the
    // answer is -1.
    QTest::addRow("added before the last kept") << "a b"
                                                << "a x b" << false << -1 << -1 << -1;
    QTest::addRow("none kept") << "a"
                               << "x y" << false << -1 << -1 << -1;
    // Shown record 2 is c, which is now at 3 because x came in front; d, after it, is the first
    // added at 4.
    QTest::addRow("the counted one kept") << "a b c"
                                          << "x a b c d" << false << 2 << 4 << 3;
    // Shown record 2, c, is gone. The next shown record that was kept is d, now at 2, so counting
    // goes on from there.
    QTest::addRow("the counted one gone") << "a b c d"
                                          << "a b d" << false << 2 << -1 << 2;
    QTest::addRow("at the end") << "a b"
                                << "a b c" << true << -1 << 2 << -1;
}

void tst_ListMatch::messagesAddedAtTheEndAndTheCountedOneAreFound() {
    QFETCH(QString, shown);
    QFETCH(QString, next);
    QFETCH(bool, atEnd);
    QFETCH(int, firstCounted);
    QFETCH(int, addedAtEnd);
    QFETCH(int, countedNow);
    ListMatch::View view;
    view.atEnd = atEnd;
    view.firstCounted = firstCounted;
    Matched m(shown, next, view);
    QCOMPARE(m.match.wasAtEnd(), atEnd);
    QCOMPARE(m.match.firstAddedAtEnd(), addedAtEnd);
    QCOMPARE(m.match.firstCountedNow(), countedNow);
}

// A long match stops when its turn is spent and goes on where it stopped: the measure waits for the budget
// now and then, so the match is cut in many places, and must come out as it does at once.
void tst_ListMatch::aMatchInSlicesEqualsOneAtOnce() {
    QString shownWritten;
    QString nextWritten;
    // 7 and 3000 share no factor, so (i * 7) % 3000 gives each id at most once, in a much changed
    // order. Every fifth i is left out, which removes 600 shown records, and every eleventh adds a
    // new one. The differing remainders change many messages: for i = 1 the new list has r7=m1
    // where r7=m0 is shown.
    for (int i = 0; i < 3000; ++i) {
        shownWritten += QStringLiteral("r%1=m%2 ").arg(i).arg(i % 7);
        if (i % 5 != 0)
            nextWritten += QStringLiteral("r%1=m%2 ").arg((i * 7) % 3000).arg(i % 3);
        if (i % 11 == 0)
            nextWritten += QStringLiteral("n%1 ").arg(i);
    }
    const QList<CoinNoteInfo> shown = recordList(shownWritten);
    const QVector<int> heights(shown.size(), shownHeight);
    Matched atOnce(shownWritten, nextWritten);

    ListMatch sliced;
    sliced.start(recordList(nextWritten));
    // Points to the budget of the turn under way. The measure is called from within advance, after
    // the loop has set the pointer, and each turn's budget ends with its pass through the loop.
    const TurnBudget* current = nullptr;
    int calls = 0;
    const ListMatch::Measure waiting = [&calls, &current](const QString&) {
        // Every 200th measure holds on until the budget is spent, so where the match is cut does
        // not depend on how fast the machine is. A wait that times out only warns; the check on
        // the number of turns then decides.
        if (++calls % 200 == 0 && !QTest::qWaitFor([&current] { return current->isSpent(); }))
            qWarning("a turn's budget was never spent");
        return measuredHeight;
    };
    int turns = 0;
    for (bool known = false; !known; ++turns) {
        const TurnBudget budget;
        current = &budget;
        known = sliced.advance(shown, heights, waiting, &budget);
    }
    // Had the match finished in one or two turns, comparing it with the uncut one would say little
    // about stopping and going on.
    QVERIFY(turns > 2);
    // Planned with the same default view as the uncut match, so the slicing is the only difference
    // between the two.
    sliced.plan(shown, ListMatch::View());
    for (int j = 0; j < sliced.incoming().size(); ++j) {
        QCOMPARE(sliced.keptRecordOf(j), atOnce.match.keptRecordOf(j));
        QCOMPARE(sliced.changesContent(j), atOnce.match.changesContent(j));
    }
    QCOMPARE(sliced.heights(), atOnce.match.heights());
    QCOMPARE(sliced.leaving(), atOnce.match.leaving());
}

// The measure is a plain function here, so no widget is needed and the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(tst_ListMatch)
#include "tst_listmatch.moc"
