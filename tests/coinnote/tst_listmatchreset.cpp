#include "coinnoteinfo.h"
#include "listmatch.h"

#include <QtTest>

namespace {

QList<CoinNoteInfo> numbered(int n) {
    QList<CoinNoteInfo> list;
    for (int i = 0; i < n; ++i) {
        CoinNoteInfo info;
        info.msgId = QString::number(i);
        info.msg = QStringLiteral("m%1").arg(i);
        list.append(info);
    }
    return list;
}

// Every step-th record of the list, in its order: what a search leaves of it.
QList<CoinNoteInfo> everyNth(const QList<CoinNoteInfo>& list, int step) {
    QList<CoinNoteInfo> kept;
    for (int i = 0; i < list.size(); i += step)
        kept.append(list.at(i));
    return kept;
}

} // namespace

// When a new list keeps so few shown records in place that taking out the others one by one costs more than
// clearing the list and putting the kept ones back, and when a new search or order asks to keep none.
class tst_ListMatchReset : public QObject {
    Q_OBJECT

private slots:
    void fewKeptInPlaceClearTheList_data();
    void fewKeptInPlaceClearTheList();
};

void tst_ListMatchReset::fewKeptInPlaceClearTheList_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("keepNone");
    QTest::addColumn<bool>("cleared");

    // Around both bounds: more leaving than staying, and more leaving than a short run.
    QTest::addRow("half of 200 stays") << 200 << 2 << false << false;
    QTest::addRow("a third of 300 stays") << 300 << 3 << false << true;
    QTest::addRow("a tenth of 60 stays: few to take out") << 60 << 10 << false << false;
    QTest::addRow("the same 200") << 200 << 1 << false << false;
    QTest::addRow("the same 200, kept none") << 200 << 1 << true << true;
    QTest::addRow("a tenth of 60, kept none") << 60 << 10 << true << true;
}

void tst_ListMatchReset::fewKeptInPlaceClearTheList() {
    QFETCH(int, shown);
    QFETCH(int, step);
    QFETCH(bool, keepNone);
    QFETCH(bool, cleared);

    const QList<CoinNoteInfo> before = numbered(shown);
    const QList<CoinNoteInfo> after = everyNth(before, step);
    ListMatch match;
    match.start(after, true, keepNone);
    QVERIFY(match.advance(
        before, QVector<int>(before.size(), 10), [](const QString&) { return 99; }, nullptr));
    match.plan(before, ListMatch::View{});

    QCOMPARE(match.keepsNone(), cleared);
    QCOMPARE(match.leaving().size(), cleared ? shown : shown - after.size());
    // Kept records keep their heights, unless none is kept: then every record is measured.
    for (int j = 0; j < after.size(); ++j) {
        QCOMPARE(match.keptRecordOf(j), keepNone ? -1 : j * step);
        QCOMPARE(match.height(j), keepNone ? 99 : 10);
    }
}

QTEST_GUILESS_MAIN(tst_ListMatchReset)
#include "tst_listmatchreset.moc"
