#include "idtable.h"
#include "recordlist.h"

#include <QtTest>

class tst_IdTable : public QObject {
    Q_OBJECT

private slots:
    void recordsAreMatchedOnceEachByIdAndContent_data();
    void recordsAreMatchedOnceEachByIdAndContent();
    void aTwinPastTheSearchLimitIsTakenAsChanged();
    void aTableReusedForAShorterListForgetsTheLongerOne();
};

namespace {

// Indexes shown, then matches each of queries in turn: the shown record each took, and whether by content.
void matchAll(IdTable& table, const QList<CoinNoteInfo>& shown, const QList<CoinNoteInfo>& queries,
              QVector<int>& taken, QVector<int>& same) {
    table.reset(shown.size());
    for (int i = 0; i < shown.size(); ++i)
        table.add(i, shown);
    for (const CoinNoteInfo& query : queries) {
        bool sameContent = false;
        taken.append(table.match(query, shown, sameContent));
        same.append(sameContent ? 1 : 0);
    }
}

} // namespace

// The rows: an id not shown, an id asked for more often than it is shown, twins told apart by their
// content, no twin with the content, and enough ids to make slots collide and wrap around.
void tst_IdTable::recordsAreMatchedOnceEachByIdAndContent_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("queries");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("same");

    QTest::addRow("an id not shown") << "a b"
                                     << "c"
                                     << "-1"
                                     << "0";
    QTest::addRow("each record once, in order") << "a a"
                                                << "a a a"
                                                << "0 1 -1"
                                                << "1 1 0";
    QTest::addRow("twins by their content") << "a=x a=y"
                                            << "a=y a=x"
                                            << "1 0"
                                            << "1 1";
    QTest::addRow("no twin: the first free, changed") << "a=x a=y"
                                                      << "a=z a=y"
                                                      << "0 1"
                                                      << "0 1";
    QTest::addRow("a name makes a difference") << "a@ann a@bob"
                                               << "a@bob"
                                               << "1"
                                               << "1";
    QTest::addRow("ids of every slot") << "a b c d e f g h i j k l m n o p q r s t"
                                       << "t s r q p o n m l k j i h g f e d c b a"
                                       << "19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0"
                                       << "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
}

void tst_IdTable::recordsAreMatchedOnceEachByIdAndContent() {
    QFETCH(QString, shown);
    QFETCH(QString, queries);
    QFETCH(QString, taken);
    QFETCH(QString, same);
    IdTable table;
    QVector<int> gotTaken;
    QVector<int> gotSame;
    matchAll(table, recordList(shown), recordList(queries), gotTaken, gotSame);
    QCOMPARE(gotTaken, numbers(taken));
    QCOMPARE(gotSame, numbers(same));
    for (int index : qAsConst(gotTaken)) {
        if (index >= 0)
            QVERIFY(table.isMatched(index));
    }
}

// Duplicates are searched only so far for one with the same content: beyond that the first free one is
// taken, changed, so a list of one id many times over stays fast.
void tst_IdTable::aTwinPastTheSearchLimitIsTakenAsChanged() {
    QString shown;
    for (int i = 0; i < IdTable::maxTwinSearch; ++i)
        shown += QStringLiteral("a=x ");
    shown += QStringLiteral("a=y");
    IdTable table;
    QVector<int> taken;
    QVector<int> same;
    matchAll(table, recordList(shown), recordList(QStringLiteral("a=y")), taken, same);
    QCOMPARE(taken, QVector<int>{0});
    QCOMPARE(same, QVector<int>{0});
}

// The table keeps its memory from one list to the next: what it held for a longer list must not answer for
// the next one.
void tst_IdTable::aTableReusedForAShorterListForgetsTheLongerOne() {
    QString longer;
    for (int i = 0; i < 1000; ++i)
        longer += QStringLiteral("r%1 ").arg(i);
    IdTable table;
    QVector<int> taken;
    QVector<int> same;
    matchAll(table, recordList(longer), recordList(QStringLiteral("r5 r999")), taken, same);
    QCOMPARE(taken, (QVector<int>{5, 999}));
    taken.clear();
    same.clear();
    matchAll(table, recordList(QStringLiteral("r999 r5 x")), recordList(QStringLiteral("r5 r7 x r999")),
             taken, same);
    QCOMPARE(taken, (QVector<int>{1, -1, 2, 0}));
}

QTEST_GUILESS_MAIN(tst_IdTable)
#include "tst_idtable.moc"
