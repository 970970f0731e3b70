#include "managertestfixture.h"

#include "picturefeed.h"

#include <QtTest>

// A long list's pictures through the manager: asked for in the list's order with a bounded number waiting
// for the library's answer, more as those end, and a newer list taking the place of what is left.
class tst_PictureFeed : public QObject {
    Q_OBJECT

private slots:
    void init();
    void longListAsksABoundedNumberAtATime_data();
    void longListAsksABoundedNumberAtATime();
};

namespace {

constexpr int entries = PictureFeed::outstandingLimit + 900;

QString pictureOf(int i) {
    return QStringLiteral("http://img.example/%1.png").arg(i);
}

// Lets the event loop run a while, long enough for any slice of asks still due to come.
void runTurns() {
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

void tst_PictureFeed::init() {
    clearToast();
}

// `ended` downloads are answered (refused) once the bound is reached; with `newer`, a second long list is
// shown first, so the asks that follow are its own: from its first entry whose address was not refused just
// now (those wait out their back-off).
void tst_PictureFeed::longListAsksABoundedNumberAtATime_data() {
    QTest::addColumn<int>("ended");
    QTest::addColumn<bool>("newer");
    // The entry each of the asks after the bound is for, from the first.
    QTest::addColumn<int>("nextAskedFrom");

    QTest::addRow("none heard back") << 0 << false << 0;
    QTest::addRow("more as they end") << 300 << false << PictureFeed::outstandingLimit;
    QTest::addRow("the rest all asked as they end") << 900 << false << PictureFeed::outstandingLimit;
    QTest::addRow("a newer list takes the place of the rest") << 300 << true << 300;
}

void tst_PictureFeed::longListAsksABoundedNumberAtATime() {
    QFETCH(int, ended);
    QFETCH(bool, newer);
    QFETCH(int, nextAskedFrom);
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, longListOf(QStringLiteral("a"), entries));
    QTRY_COMPARE_WITH_TIMEOUT(int(net().downloads().size()), PictureFeed::outstandingLimit, longWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), entries, longWaitMs);
    runTurns();
    QCOMPARE(int(net().downloads().size()), PictureFeed::outstandingLimit);
    for (int i = 0; i < PictureFeed::outstandingLimit; ++i)
        QCOMPARE(net().downloads().at(i).url, pictureOf(i));
    if (newer) {
        f.mgr->getAllCoinNote();
        f.answerLast(listPath, 0, longListOf(QStringLiteral("b"), entries + 1));
        QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), entries + 1, longWaitMs);
    }

    for (int i = 0; i < ended; ++i)
        net().completeDownload(i, 404);

    const int expected =
        PictureFeed::outstandingLimit + (newer ? ended : qMin(ended, entries - nextAskedFrom));
    QTRY_COMPARE_WITH_TIMEOUT(int(net().downloads().size()), expected, longWaitMs);
    runTurns();
    QCOMPARE(int(net().downloads().size()), expected);
    for (int i = PictureFeed::outstandingLimit; i < expected; ++i)
        QCOMPARE(net().downloads().at(i).url, pictureOf(nextAskedFrom + i - PictureFeed::outstandingLimit));
}

QTEST_MAIN(tst_PictureFeed)
#include "tst_picturefeed.moc"
