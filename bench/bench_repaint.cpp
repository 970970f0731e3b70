// One repaint of the shown dialog with a full page of rows, each avatar read from its file as every paint
// does, against one repaint of the empty page. Pinned to one core: painting is single-threaded anyway,
// and the goal is stated for one core.

#include "benchdata.h"
#include "benchtable.h"
#include "coinnotedlg.h"
#include "collectingreporter.h"
#include "fillwatch.h"
#include "managerfixture.h"
#include "privatebenchenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QStackedWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sched.h>

namespace {

// More rows than the page holds, so the list scrolls and the page is full.
constexpr int rowCount = 20;
constexpr double frameGoalNs = 16e6;

// Counts the avatar labels painted, to show that a repaint really reached the rows.
class AvatarPaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            qstrcmp(watched->metaObject()->className(), "KxRoundImgLabel") == 0)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

// Fills the list in the event loop until the rows are shown, however the dialog spreads the work; every
// fill gets new texts, so that rows of an earlier one never count.
void fill(ManagerFixture* fixture) {
    static int serial = 0;
    ++serial;
    const QList<CoinNoteInfo> records = fixture->records(rowCount, serial);
    if (!FillWatch::run(
             fixture->list(), rowCount, benchdata::shownTexts(1, serial).value(0),
             [&] { fixture->dialog()->setMessageList(records); }, 60000)
             .shown)
        qFatal("the rows were never shown");
}

void repaintFullPage(benchmark::State& state, ManagerFixture* fixture) {
    fill(fixture);
    for (auto _ : state)
        fixture->dialog()->repaint();
}

void repaintEmptyPage(benchmark::State& state, ManagerFixture* fixture) {
    fixture->dialog()->setMessageList({});
    // The empty page may come a few turns later, and the old rows' deletion with it.
    const auto* pages = fixture->dialog()->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    QElapsedTimer limit;
    limit.start();
    while (pages->currentIndex() != 0 && limit.elapsed() < 60000)
        QCoreApplication::processEvents();
    if (pages->currentIndex() != 0)
        qFatal("the empty page was never shown");
    QCoreApplication::processEvents();
    ManagerFixture::dropDeletedRows();
    for (auto _ : state)
        fixture->dialog()->repaint();
}

void pinToOneCore() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(sched_getcpu(), &cpus);
    sched_setaffinity(0, sizeof(cpus), &cpus);
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    pinToOneCore();
    ManagerFixture fixture;
    fixture.writeAvatars(rowCount);
    fixture.dialog()->show();
    if (!QTest::qWaitForWindowExposed(fixture.dialog()))
        qFatal("the dialog was never exposed");

    // One repaint up front, counted: the figure is worth nothing if the rows' avatars were not painted.
    fill(&fixture);
    AvatarPaintCounter counter;
    qApp->installEventFilter(&counter);
    fixture.dialog()->repaint();
    qApp->removeEventFilter(&counter);
    const int avatarsPerPaint = counter.count;

    benchmark::RegisterBenchmark("repaintFullPage", repaintFullPage, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("repaintEmptyPage", repaintEmptyPage, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double full = reporter.medianNs("repaintFullPage");
    const double empty = reporter.medianNs("repaintEmptyPage");
    BenchTable table(
        QStringLiteral("bench_repaint: one repaint of the shown dialog, one core (median of 5 runs)"));
    if (empty > 0)
        table.addRow({QStringLiteral("repaint, empty page"), QStringLiteral("0 rows"),
                      BenchTable::formatNs(empty), QStringLiteral("1.00x"), QString()});
    if (full > 0) {
        table.addRow(
            {QStringLiteral("repaint, full page"),
             QStringLiteral("%1 rows, %2 avatars painted").arg(rowCount).arg(avatarsPerPaint),
             BenchTable::formatNs(full),
             empty > 0 ? BenchTable::formatRatio(full / empty) + QStringLiteral(" of empty") : QString(),
             QStringLiteral("within 16 ms: %1")
                 .arg(full <= frameGoalNs ? QStringLiteral("PASS") : QStringLiteral("MISS"))});
    }
    table.print();
    return 0;
}
