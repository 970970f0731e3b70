#include "pluralcount.h"

#include <QtTest>

#include <cmath>
#include <limits>

// The number a plural form is chosen by: the value where an int holds it, else one with its last six
// digits and far from the small numbers whose forms differ; amounts rounded as the rows show them.
class tst_PluralCount : public QObject {
    Q_OBJECT

private slots:
    void countKeepsWhatPluralRulesRead_data();
    void countKeepsWhatPluralRulesRead();
    void shownAmountRoundsAsItIsShown_data();
    void shownAmountRoundsAsItIsShown();
};

void tst_PluralCount::countKeepsWhatPluralRulesRead_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("count");

    QTest::addRow("one") << qint64(1) << 1;
    QTest::addRow("zero") << qint64(0) << 0;
    QTest::addRow("the largest int") << qint64(std::numeric_limits<int>::max())
                                     << std::numeric_limits<int>::max();
    // Cut to an int this would be 1, the singular.
    QTest::addRow("two to the 32nd and one") << (qint64(1) << 32) + 1 << 1967297;
    QTest::addRow("a million past an int") << qint64(5000000001) << 1000001;
    QTest::addRow("far below an int") << -((qint64(1) << 32) + 1) << -1967297;
    QTest::addRow("the largest qint64") << std::numeric_limits<qint64>::max() << 1775807;
}

void tst_PluralCount::countKeepsWhatPluralRulesRead() {
    QFETCH(qint64, value);
    QTEST(PluralCount::of(value), "count");
}

void tst_PluralCount::shownAmountRoundsAsItIsShown_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("count");

    // printf's "%.0f" shows 0.5 as 0 and 1.5 as 2: ties go to the even number.
    QTest::addRow("a half") << 0.5 << 0;
    QTest::addRow("one and a half") << 1.5 << 2;
    QTest::addRow("just over a half") << 0.51 << 1;
    QTest::addRow("not a number") << std::nan("") << 0;
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity() << 0;
    QTest::addRow("past every integer type") << 1e300 << 1775807;
    QTest::addRow("far below") << -1e300 << -1775808;
}

void tst_PluralCount::shownAmountRoundsAsItIsShown() {
    QFETCH(double, amount);
    QTEST(PluralCount::ofShown(amount), "count");
}

QTEST_GUILESS_MAIN(tst_PluralCount)
#include "tst_pluralcount.moc"
