// From the list reply's text to the rows in the list: parsing, records, the avatar downloads asked for and
// the refill, through the real manager over the HTTP library's test double.

#include "benchdata.h"
#include "benchtable.h"
#include "coinnotemgr.h"
#include "collectingreporter.h"
#include "fakenetrove.h"
#include "managerfixture.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

const int sizes[] = {10, 100, 1000};
constexpr double linearGoal = 12.0;

void listReply(benchmark::State& state, ManagerFixture* fixture) {
    const int count = int(state.range(0));
    const QString reply = benchdata::listReplyText(count);
    FakeNetrove& net = FakeNetrove::instance();
    for (auto _ : state) {
        state.PauseTiming();
        // Forget the previous round's calls, so the double's bookkeeping does not grow into the figure.
        net.reset();
        net.setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
        fixture->manager()->getAllCoinNote();
        state.ResumeTiming();

        net.completeRequest(0, 0, reply);

        state.PauseTiming();
        ManagerFixture::dropDeletedRows();
        state.ResumeTiming();
    }
    if (fixture->list()->count() != count || net.downloads().size() != count)
        state.SkipWithError("the reply did not give one row and one download per entry");
    state.counters["rows"] = count;
    state.counters["bytes"] = reply.toUtf8().size();
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    ManagerFixture fixture;
    fixture.writeAvatars(1000);

    benchmark::RegisterBenchmark("listReply", listReply, &fixture)
        ->Arg(10)
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    BenchTable table(QStringLiteral("bench_listreply: list reply text to rows (median of 3 runs)"));
    double previous = -1;
    for (int size : sizes) {
        const double ns = reporter.medianNs("listReply/" + std::to_string(size));
        if (ns < 0)
            continue;
        BenchTable::Row row{QStringLiteral("list reply to rows"), QStringLiteral("%1 entries").arg(size),
                            BenchTable::formatNs(ns), QString(), QString()};
        if (previous > 0) {
            const double ratio = ns / previous;
            row.ratio = BenchTable::formatRatio(ratio) + QStringLiteral(" of the 10x smaller");
            row.goal = QStringLiteral("within 12x: %1")
                           .arg(ratio <= linearGoal ? QStringLiteral("PASS") : QStringLiteral("MISS"));
        }
        table.addRow(row);
        previous = ns;
    }
    table.addNote(QStringLiteral("per entry at 1000: %1")
                      .arg(BenchTable::formatNs(reporter.medianNs("listReply/1000") / 1000)));
    table.print();
    return 0;
}
