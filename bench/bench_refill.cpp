// The dialog's refill on its own: setMessageList with ready records, and the same with the deletion of the
// rows it replaced, which happens later in the event loop.

#include "benchtable.h"
#include "coinnotedlg.h"
#include "collectingreporter.h"
#include "managerfixture.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

const int sizes[] = {10, 100, 1000};
constexpr double linearGoal = 12.0;

void refill(benchmark::State& state, ManagerFixture* fixture) {
    const QList<CoinNoteInfo> records = fixture->records(int(state.range(0)));
    for (auto _ : state) {
        fixture->dialog()->setMessageList(records);
        state.PauseTiming();
        ManagerFixture::dropDeletedRows();
        state.ResumeTiming();
    }
    if (fixture->list()->count() != records.size())
        state.SkipWithError("the refill did not give one row per record");
}

void refillWithDelete(benchmark::State& state, ManagerFixture* fixture) {
    const QList<CoinNoteInfo> records = fixture->records(int(state.range(0)));
    fixture->dialog()->setMessageList(records);
    ManagerFixture::dropDeletedRows();
    for (auto _ : state) {
        fixture->dialog()->setMessageList(records);
        ManagerFixture::dropDeletedRows();
    }
}

void addRows(BenchTable& table, const CollectingReporter& reporter, const std::string& key,
             const QString& name) {
    double at100 = -1;
    for (int size : sizes) {
        const double ns = reporter.medianNs(key + "/" + std::to_string(size));
        if (ns < 0)
            continue;
        BenchTable::Row row{name, QStringLiteral("%1 rows").arg(size), BenchTable::formatNs(ns), QString(),
                            QString()};
        if (size == 100)
            at100 = ns;
        if (size == 1000 && at100 > 0) {
            const double ratio = ns / at100;
            row.ratio = BenchTable::formatRatio(ratio) + QStringLiteral(" of 100 rows");
            row.goal = QStringLiteral("within %1x: %2")
                           .arg(linearGoal)
                           .arg(ratio <= linearGoal ? QStringLiteral("PASS") : QStringLiteral("MISS"));
        }
        table.addRow(row);
    }
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    ManagerFixture fixture;
    fixture.writeAvatars(1000);

    for (auto* bench : {benchmark::RegisterBenchmark("refill", refill, &fixture),
                        benchmark::RegisterBenchmark("refillWithDelete", refillWithDelete, &fixture)}) {
        bench->Arg(10)
            ->Arg(100)
            ->Arg(1000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    BenchTable table(QStringLiteral("bench_refill: setMessageList (median of 3 runs)"));
    addRows(table, reporter, "refill", QStringLiteral("setMessageList"));
    addRows(table, reporter, "refillWithDelete", QStringLiteral("setMessageList + old rows deleted"));
    table.print();
    return 0;
}
