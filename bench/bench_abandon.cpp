// Deleting the manager while a long list answer is on its way through the worker: the time the deletion
// takes (the destructor waits for the parse that runs), for an answer near the HTTP library's 8 MiB cap,
// deleted at several moments after it came. The real manager and dialog over the HTTP library's test double.

#include "benchdata.h"
#include "benchtable.h"
#include "coinnote.h"
#include "coinnotemgr.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "privatebenchenvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int entries = 25000;
constexpr int runs = 15;
// A deletion within a frame at 60 Hz.
constexpr double goalNs = 16e6;

// One manager answered with the long list and deleted `afterMs` later (the event loop running meanwhile);
// the time its deletion took.
qint64 deletionNs(const QString& answer, int afterMs) {
    QWidget hostWindow;
    auto hub = std::make_shared<FakeLiveEventHub>();
    auto plugin = std::make_shared<CoinNote>();
    FakeNetrove& net = FakeNetrove::instance();
    net.reset();
    net.setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
    plugin->setEventHub(hub);
    auto mgr = std::make_unique<CoinNoteMgr>(plugin.get());
    mgr->initDialog(&hostWindow);
    mgr->getAllCoinNote();
    net.completeRequest(0, 0, answer);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < afterMs)
        QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    mgr.reset();
    const qint64 ns = clock.nsecsElapsed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ns;
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    const QString answer = benchdata::listReplyText(entries);
    BenchTable table(QStringLiteral("Deleting the manager during a long answer (%1 entries, %2 characters)")
                         .arg(entries)
                         .arg(answer.size()));
    table.setHeader({QStringLiteral("deleted after"), QStringLiteral("median"), QStringLiteral("max"),
                     QStringLiteral("goal (max within 16 ms)")});
    for (const int afterMs : {0, 10, 30, 60, 100, 3000}) {
        std::vector<qint64> times;
        times.reserve(runs);
        for (int run = 0; run < runs; ++run)
            times.push_back(deletionNs(answer, afterMs));
        std::sort(times.begin(), times.end());
        table.addCells({QStringLiteral("%1 ms").arg(afterMs), BenchTable::formatNs(double(times[runs / 2])),
                        BenchTable::formatNs(double(times.back())),
                        BenchTable::verdict(double(times.back()) <= goalNs)});
    }
    table.addNote(QStringLiteral("%1 runs per row; the event loop runs until the deletion.").arg(runs));
    table.print();
    return 0;
}
