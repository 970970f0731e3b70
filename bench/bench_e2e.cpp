// End to end over loopback: from the host's showWindow to the sandbox's rows shown in the plugin's list (the
// configuration request, then the list request, then the refill), through the real module, HTTP and log
// libraries; against the sandbox's own answer time for the same two requests sent raw, one after the other.
// The first opening of a process (cold: first show, first polish, first rows) is measured in child processes
// of its own, one opening each; later openings (warm) in this process.

#include "benchtable.h"
#include "cappedchild.h"
#include "devsession.h"
#include "fillwatch.h"
#include "liveroom.h"
#include "pluginhost.h"
#include "privatebenchenvironment.h"
#include "sandboxserver.h"
#include "screenshotter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr qint64 coldGoalNs = 10000000;
constexpr qint64 warmGoalNs = 5000000;
// An opening whose list did not change, and the plugin's init.
constexpr qint64 unchangedGoalNs = 3000000;
constexpr qint64 initGoalNs = 10000000;
constexpr int waitLimitMs = 10000;

struct Options {
    int coldRuns = 5;
    int warmRuns = 20;
    bool coldChild = false;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const int value = arg.section(QLatin1Char('='), 1).toInt();
        if (arg.startsWith(QLatin1String("--cold-runs=")))
            options.coldRuns = std::max(0, value);
        else if (arg.startsWith(QLatin1String("--warm-runs=")))
            options.warmRuns = std::max(0, value);
        else if (arg == QLatin1String("--cold-child"))
            options.coldChild = true;
        else if (arg == QLatin1String("--help")) {
            std::printf("options: --cold-runs=5 (processes, one first opening each)  --warm-runs=20\n");
            std::exit(0);
        }
    }
    return options;
}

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

qint64 medianOf(QList<qint64> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

class Session {
public:
    bool start() {
        hostWindow.resize(900, 640);
        hostWindow.show();
        QString error;
        if (!session.start(DevSession::Options{}, &error))
            return false;
        QElapsedTimer initClock;
        initClock.start();
        const bool initialised = session.pluginHost()->init(&hostWindow);
        initNs = initClock.nsecsElapsed();
        if (!initialised) {
            std::fprintf(stderr, "the development session did not start: %s\n", qPrintable(error));
            return false;
        }
        // The benchmark changes the room between openings; told of a pin, the plugin would fetch the new
        // list while hidden, and the next opening would find its rows already there.
        QObject::disconnect(session.server(), &SandboxServer::sglPinned, session.room(), nullptr);
        QWidget* dialog = hostWindow.findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
        list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listWidget")) : nullptr;
        if (!list)
            std::fprintf(stderr, "the plugin made no list\n");
        else
            shownLists = std::make_unique<QSignalSpy>(list, SIGNAL(sglListShown(int, qint64)));
        return list;
    }

    // An opening that brings the list already shown: showWindow to the list's signal that it compared it.
    FillWatch::Result openUnchanged() {
        PluginHost* host = session.pluginHost();
        const int before = shownLists->count();
        const FillWatch::Result result =
            FillWatch::runUntil([this, before] { return shownLists->count() > before; },
                                [host] { host->showWindow(); }, waitLimitMs);
        host->closeWindow();
        QCoreApplication::processEvents();
        return result;
    }

    qint64 initNs = -1;

    // The sandbox's two answers to the plugin's requests, asked raw: nanoseconds, -1 when one did not come.
    qint64 rawPair(QNetworkAccessManager& network) {
        const QString base = session.serverUrl() + QStringLiteral("/quenzo/gappserv/paidMessage/");
        const QString userId = QString::number(session.userId());
        const auto post = [&](const QString& method, const QJsonObject& params) {
            QNetworkRequest request(QUrl(base + method));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            return network.post(request, QJsonDocument(params).toJson(QJsonDocument::Compact));
        };
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* config = post(QStringLiteral("getConfig"), {{"host_id", userId}});
        bool answered = waitUntil([config] { return config->isFinished(); });
        config->readAll();
        config->deleteLater();
        if (!answered)
            return -1;
        QNetworkReply* reply = post(QStringLiteral("getStickyMessage"), {{"room_id", userId.toInt()}});
        answered = waitUntil([reply] { return reply->isFinished(); });
        reply->readAll();
        const qint64 ns = clock.nsecsElapsed();
        reply->deleteLater();
        return answered ? ns : -1;
    }

    // A new first text for the next opening: the first message goes and comes back last with a serial,
    // so that the rows of the previous opening never pass for the new ones.
    void rotateRoom(int serial) {
        SandboxServer* server = session.server();
        const SandboxMessage first = server->messages().value(0);
        server->recall(first.msgId);
        QString text = first.msg;
        text.remove(QRegularExpression(QStringLiteral("^\\[\\d+\\] ")));
        server->pin(first.userId, first.userName, QStringLiteral("[%1] ").arg(serial) + text, first.coins);
    }

    // One opening: showWindow to the rows shown, then (not timed) the avatars downloaded and the window
    // closed.
    FillWatch::Result open() {
        const QList<SandboxMessage> messages = session.server()->messages();
        // Every opening downloads the pictures again, and they are over before the next one starts.
        for (const SandboxMessage& message : messages)
            QFile::remove(Screenshotter::avatarCacheFile(message.userId));
        PluginHost* host = session.pluginHost();
        const FillWatch::Result result = FillWatch::run(
            list, messages.size(), FillWatch::shownText(messages.value(0).msg),
            [host] { host->showWindow(); }, waitLimitMs);
        if (result.shown) {
            waitUntil([&messages] {
                for (const SandboxMessage& message : messages) {
                    if (QFile(Screenshotter::avatarCacheFile(message.userId)).size() <= 0)
                        return false;
                }
                return true;
            });
        }
        host->closeWindow();
        QCoreApplication::processEvents();
        return result;
    }

    int rows() const { return session.server()->messages().size(); }

    // The plugin deletes its dialog, a child of the host window, so it goes before the window.
    void shutdown() { session.shutdown(); }

private:
    QMainWindow hostWindow;
    DevSession session;
    QListView* list = nullptr;
    std::unique_ptr<QSignalSpy> shownLists;
};

struct Run {
    qint64 rawNs = -1;
    qint64 moduleNs = -1;
    qint64 stallNs = -1;
};

struct Summary {
    QList<qint64> raw;
    QList<qint64> module;
    QList<qint64> added;
    QList<qint64> stall;

    void add(const Run& run) {
        raw.append(run.rawNs);
        module.append(run.moduleNs);
        added.append(run.moduleNs - run.rawNs);
        stall.append(run.stallNs);
    }
};

// In a child: the process's first opening.
int coldChild() {
    Session s;
    if (!s.start())
        return 1;
    // Process-wide network set-up and the sandbox's first answers are neither side's: one exchange on a
    // network object of its own goes first. The measured one opens its own connection, as the plugin's
    // first request does.
    {
        QNetworkAccessManager warmUp;
        s.rawPair(warmUp);
    }
    QNetworkAccessManager network;
    Run run;
    run.rawNs = s.rawPair(network);
    const FillWatch::Result opening = s.open();
    run.moduleNs = opening.shown ? opening.rowsShownNs : -1;
    run.stallNs = opening.longestStallNs;
    std::printf("@cold %lld %lld %lld\n", run.rawNs, run.moduleNs, run.stallNs);
    std::printf("@init %lld\n", s.initNs);
    std::fflush(stdout);
    s.shutdown();
    return run.rawNs > 0 && run.moduleNs > 0 ? 0 : 1;
}

void addRow(BenchTable& table, const QString& name, const Summary& summary, qint64 goalNs, int rows,
            const QString& goal) {
    if (summary.added.isEmpty()) {
        table.addCells({name, QStringLiteral("0")});
        return;
    }
    const qint64 added = medianOf(summary.added);
    table.addCells({name, QString::number(summary.added.size()), QString::number(rows),
                    BenchTable::formatNs(medianOf(summary.raw)),
                    BenchTable::formatNs(medianOf(summary.module)), BenchTable::formatNs(added),
                    BenchTable::formatNs(medianOf(summary.stall)),
                    QStringLiteral("%1: %2").arg(goal, BenchTable::verdict(added < goalNs))});
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    PrivateBenchEnvironment environment;

    QApplication app(argc, argv);
    int exitCode = 0;
    if (options.coldChild) {
        exitCode = coldChild();
    } else {
        Summary cold;
        QList<qint64> inits;
        for (int i = 0; i < options.coldRuns; ++i) {
            const CappedChild::Outcome outcome = CappedChild::run(
                {QStringLiteral("--cold-child")}, 60000, [&cold, &inits](const QStringList& r) {
                    if (r.value(0) == QLatin1String("cold") && r.value(2).toLongLong() > 0)
                        cold.add({r.value(1).toLongLong(), r.value(2).toLongLong(), r.value(3).toLongLong()});
                    if (r.value(0) == QLatin1String("init"))
                        inits.append(r.value(1).toLongLong());
                });
            if (outcome.stopped || outcome.exitCode != 0)
                exitCode = 1;
        }

        Summary warm;
        Summary unchanged;
        int rows = 0;
        {
            Session s;
            if (!s.start())
                qFatal("the development session did not start");
            rows = s.rows();
            QNetworkAccessManager network;
            // This process's own first opening is a cold one; the children count those.
            s.rawPair(network);
            s.open();
            for (int i = 1; i <= options.warmRuns; ++i) {
                s.rotateRoom(i);
                Run run;
                run.rawNs = s.rawPair(network);
                const FillWatch::Result opening = s.open();
                if (run.rawNs < 0 || !opening.shown) {
                    std::fprintf(stderr, "opening %d: %s\n", i,
                                 run.rawNs < 0 ? "the sandbox did not answer" : "the rows did not come");
                    exitCode = 1;
                    break;
                }
                run.moduleNs = opening.rowsShownNs;
                run.stallNs = opening.longestStallNs;
                warm.add(run);
            }
            // The same room again: the list comes back as it is shown.
            for (int i = 1; i <= options.warmRuns && exitCode == 0; ++i) {
                Run run;
                run.rawNs = s.rawPair(network);
                const FillWatch::Result opening = s.openUnchanged();
                if (run.rawNs < 0 || !opening.shown) {
                    std::fprintf(stderr, "unchanged opening %d: no list\n", i);
                    exitCode = 1;
                    break;
                }
                run.moduleNs = opening.rowsShownNs;
                run.stallNs = opening.longestStallNs;
                unchanged.add(run);
            }
            s.shutdown();
        }

        BenchTable table(QStringLiteral("bench_e2e: showWindow to rows shown over loopback (medians)"));
        table.setHeader({QStringLiteral("opening"), QStringLiteral("runs"), QStringLiteral("rows"),
                         QStringLiteral("sandbox answers (raw)"), QStringLiteral("showWindow to rows shown"),
                         QStringLiteral("added by the module"), QStringLiteral("longest stall"),
                         QStringLiteral("goal")});
        addRow(table, QStringLiteral("first (cold, a process each)"), cold, coldGoalNs, rows,
               QStringLiteral("added under 10 ms"));
        addRow(table, QStringLiteral("later (warm)"), warm, warmGoalNs, rows,
               QStringLiteral("added under 5 ms"));
        addRow(table, QStringLiteral("later, the list unchanged"), unchanged, unchangedGoalNs, rows,
               QStringLiteral("added under 3 ms"));
        const qint64 init = medianOf(inits);
        table.addCells(
            {QStringLiteral("plugin init (a process each)"), QString::number(inits.size()), QString(),
             QString(), BenchTable::formatNs(init), QString(), QString(),
             QStringLiteral("under 10 ms: %1").arg(BenchTable::verdict(init >= 0 && init < initGoalNs))});
        table.addNote(QStringLiteral(
            "raw: the same two POSTs one after the other, on a network object of their own (cold: a new one, "
            "after one exchange warmed the process; warm: one kept open). added: median of each run's "
            "showWindow to rows shown minus its raw answers. Rows shown: the list holds every message and "
            "its "
            "first row shows the room's first text, new at every opening."));
        table.print();
    }
    return exitCode;
}
