// Resident memory after 10 and after 1000 refills of 100 rows in the shown dialog, each refill run in the
// event loop until its rows are shown, painted and its old rows deleted: what stays behind per refill is a
// leak.

#include "benchdata.h"
#include "benchtable.h"
#include "coinnotedlg.h"
#include "fillwatch.h"
#include "managerfixture.h"
#include "privatebenchenvironment.h"
#include "residentmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>

namespace {

constexpr int rowsPerRefill = 100;
constexpr int warmRefills = 10;
constexpr int totalRefills = 1000;
constexpr qint64 growthGoalKiB = 2 * 1024;
constexpr int refillLimitMs = 60000;

// Every refill's texts are new (the serial), so its rows are known to be shown when the first one reads its
// first text.
void refill(ManagerFixture& fixture, int serial) {
    const QList<CoinNoteInfo> records = fixture.records(rowsPerRefill, serial);
    const FillWatch::Result result = FillWatch::run(
        fixture.list(), records.size(), benchdata::shownTexts(1, serial).value(0),
        [&] { fixture.dialog()->setMessageList(records); }, refillLimitMs);
    if (!result.shown)
        qFatal("refill %d: the rows were never shown", serial);
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    ManagerFixture fixture;
    fixture.writeAvatars(rowsPerRefill);
    fixture.dialog()->show();
    if (!QTest::qWaitForWindowExposed(fixture.dialog()))
        qFatal("the dialog was never exposed");

    for (int i = 0; i < warmRefills; ++i)
        refill(fixture, i);
    const qint64 warm = trimmedResidentKiB();

    QElapsedTimer clock;
    clock.start();
    for (int i = warmRefills; i < totalRefills; ++i)
        refill(fixture, i);
    const double perRefillNs = double(clock.nsecsElapsed()) / (totalRefills - warmRefills);
    const qint64 after = trimmedResidentKiB();
    const qint64 growth = after - warm;

    BenchTable table(
        QStringLiteral("bench_memory: resident memory over refills of %1 rows").arg(rowsPerRefill));
    table.setHeader({QStringLiteral("name"), QStringLiteral("refills"), QStringLiteral("resident"),
                     QStringLiteral("time per refill"), QStringLiteral("goal")});
    table.addRow({QStringLiteral("after warm-up"), QString::number(warmRefills), BenchTable::formatKiB(warm),
                  QString(), QString()});
    table.addRow({QStringLiteral("after all"), QString::number(totalRefills), BenchTable::formatKiB(after),
                  BenchTable::formatNs(perRefillNs), QString()});
    table.addRow({QStringLiteral("growth"), QString::number(totalRefills - warmRefills),
                  QStringLiteral("%1 MiB").arg(growth / 1024.0, 0, 'f', 2), QString(),
                  QStringLiteral("under 2 MiB: %1")
                      .arg(warm >= 0 && after >= 0 && growth < growthGoalKiB ? QStringLiteral("PASS")
                                                                             : QStringLiteral("MISS"))});
    table.addNote(
        QStringLiteral(
            "rows left in the list: %1; freed heap returned with malloc_trim(0) before each reading")
            .arg(fixture.list()->model()->rowCount()));
    table.print();
    return 0;
}
