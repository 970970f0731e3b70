// End to end over loopback: from the host's showWindow to the sandbox's rows in the plugin's list (the
// configuration request, then the list request, then the refill), through the real module, HTTP and log
// libraries; against the sandbox's own answer time for the same two requests sent raw, one after the other.

#include "benchtable.h"
#include "collectingreporter.h"
#include "devsession.h"
#include "kxlog2.h"
#include "pluginhost.h"
#include "residentmemory.h"
#include "sandboxserver.h"
#include "screenshotter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr double addedGoalNs = 10e6;
constexpr int waitLimitMs = 10000;

// Runs the event loop until the condition holds; false when it did not within the limit.
bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer limit;
    limit.start();
    // Wakes the loop at the limit even when nothing else happens.
    QTimer deadline;
    deadline.start(waitLimitMs);
    while (!condition()) {
        if (limit.elapsed() > waitLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Session {
    QMainWindow hostWindow;
    DevSession session;
    QListWidget* list = nullptr;
};

bool avatarsDownloaded(const QList<SandboxMessage>& messages) {
    for (const SandboxMessage& message : messages) {
        if (QFile(Screenshotter::avatarCacheFile(message.userId)).size() <= 0)
            return false;
    }
    return true;
}

void openToRows(benchmark::State& state, Session* s) {
    PluginHost* host = s->session.pluginHost();
    const QList<SandboxMessage> messages = s->session.server()->messages();
    for (auto _ : state) {
        // Each opening's avatar downloads are over before the next one starts, so they do not queue up.
        for (const SandboxMessage& message : messages)
            QFile::remove(Screenshotter::avatarCacheFile(message.userId));
        QPointer<QWidget> oldTop = s->list->count() ? s->list->itemWidget(s->list->item(0)) : nullptr;
        const bool hadRows = !oldTop.isNull();

        QElapsedTimer clock;
        clock.start();
        host->showWindow();
        // New rows: the old top row is gone or no longer the top one (its address cannot be reused while
        // it lives, and it only goes in a refill).
        const bool shown = waitUntil([&] {
            if (s->list->count() != messages.size())
                return false;
            QWidget* top = s->list->itemWidget(s->list->item(0));
            return top && (!hadRows || oldTop.isNull() || top != oldTop.data());
        });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!shown) {
            state.SkipWithError("the rows did not come");
            break;
        }
        if (!waitUntil([&] { return avatarsDownloaded(messages); })) {
            state.SkipWithError("the avatars did not come");
            break;
        }
        host->closeWindow();
        QCoreApplication::processEvents();
    }
}

void rawPosts(benchmark::State& state, Session* s) {
    QNetworkAccessManager network;
    const QString base = s->session.serverUrl() + QStringLiteral("/quenzo/gappserv/paidMessage/");
    const QString userId = QString::number(s->session.userId());
    const auto post = [&](const QString& method, const QJsonObject& params) {
        QNetworkRequest request(QUrl(base + method));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return network.post(request, QJsonDocument(params).toJson(QJsonDocument::Compact));
    };
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* config = post(QStringLiteral("getConfig"), {{"host_id", userId}});
        if (!waitUntil([config] { return config->isFinished(); })) {
            state.SkipWithError("no configuration answer");
            break;
        }
        config->readAll();
        QNetworkReply* list = post(QStringLiteral("getStickyMessage"), {{"room_id", userId.toInt()}});
        const bool answered = waitUntil([list] { return list->isFinished(); });
        list->readAll();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        config->deleteLater();
        list->deleteLater();
        if (!answered) {
            state.SkipWithError("no list answer");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The module fixes its avatar folder once per process, and the sandbox's sign-in must not be
    // overridden from outside.
    QByteArray tmp = QDir::tempPath().toLocal8Bit() + "/coinnote-bench-XXXXXX";
    if (!mkdtemp(tmp.data()))
        qFatal("no private temporary folder");
    qputenv("TMPDIR", tmp);
    qunsetenv("NETROVE_BASE_URL");
    qunsetenv("NETROVE_USER_ID");
    qunsetenv("NETROVE_ACCESS_TOKEN");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kx::setLogFile("/dev/null");

    QApplication app(argc, argv);
    int exitCode = 0;
    {
        Session s;
        s.hostWindow.resize(900, 640);
        s.hostWindow.show();
        QString error;
        if (!s.session.start(DevSession::Options{}, &error) || !s.session.pluginHost()->init(&s.hostWindow))
            qFatal("the development session did not start: %s", qPrintable(error));
        QWidget* dialog = s.hostWindow.findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
        s.list = dialog ? dialog->findChild<QListWidget*>(QStringLiteral("listWidget")) : nullptr;
        if (!s.list)
            qFatal("the plugin made no list");

        for (const char* name : {"openToRows", "rawPosts"}) {
            auto* bench = qstrcmp(name, "openToRows") == 0
                              ? benchmark::RegisterBenchmark(name, openToRows, &s)
                              : benchmark::RegisterBenchmark(name, rawPosts, &s);
            bench->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
        }
        benchmark::Initialize(&argc, argv);
        CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        const double module = reporter.medianNs("openToRows");
        const double raw = reporter.medianNs("rawPosts");
        const int rows = s.session.server()->messages().size();
        BenchTable table(QStringLiteral("bench_e2e: showWindow to rows over loopback (median of 5 runs)"));
        if (raw > 0)
            table.addRow({QStringLiteral("sandbox answers, two raw POSTs"),
                          QStringLiteral("%1 entries").arg(rows), BenchTable::formatNs(raw),
                          QStringLiteral("1.00x"), QString()});
        if (module > 0)
            table.addRow(
                {QStringLiteral("showWindow to rows in the list"), QStringLiteral("%1 rows").arg(rows),
                 BenchTable::formatNs(module),
                 raw > 0 ? BenchTable::formatRatio(module / raw) + QStringLiteral(" of raw") : QString(),
                 QString()});
        if (module > 0 && raw > 0)
            table.addRow(
                {QStringLiteral("added by the module"), QString(), BenchTable::formatNs(module - raw),
                 QString(),
                 QStringLiteral("under 10 ms: %1")
                     .arg(module - raw < addedGoalNs ? QStringLiteral("PASS") : QStringLiteral("MISS"))});
        table.print();
        exitCode = module > 0 && raw > 0 ? 0 : 1;
        // The plugin deletes its dialog, a child of the host window, so it goes before the window.
        s.session.shutdown();
    }
    QDir(QString::fromLocal8Bit(tmp)).removeRecursively();
    return exitCode;
}
