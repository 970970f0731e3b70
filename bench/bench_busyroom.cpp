// A busy room against the real module, HTTP and log libraries: the development host's sandbox holds 1 000
// paid messages, the window is open with them, and the live room announces changes at a steady rate for a
// while. Each announcement is a real change: a viewer pins a message (the room announces
// "runCmdNotify"/"sticky_paid_message") or a message is recalled on the server (the room announces
// "onRecallMsg"), in turn, so the room stays at 1 000 entries and every list the module fetches may differ.
// For each rate: list requests sent, answered and timed out; toasts shown (all false: the server is healthy);
// the GUI thread's busy share (its CPU time over the wall time, less the driver's own calls) and longest
// stall (the longest gap between the shots of a 5 ms timer); and whether the rows equal the server's list 1 s
// after the last announcement. Not a Google Benchmark: one run per rate.
//
//   bench_busyroom [--rates=10,50,200] [--seconds=30] [--module=PATH]

#include "benchtable.h"
#include "devsession.h"
#include "liveroom.h"
#include "logcapture.h"
#include "pluginhost.h"
#include "privatebenchenvironment.h"
#include "sandboxmessage.h"
#include "sandboxserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <time.h>

namespace {

constexpr int roomSize = 1000;
constexpr int tickMs = 5;

// Runs the event loop, idle between events, until the condition holds; false when it did not within the
// limit. (processEvents with a time would spin the thread and count as the module's busy time.)
bool waitUntil(const std::function<bool()>& condition, int limitMs) {
    if (condition())
        return true;
    QEventLoop loop;
    QElapsedTimer limit;
    limit.start();
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || limit.elapsed() > limitMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return condition();
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The module's list exchanges as its log records them: one record per request sent, one per answer with its
// code. Counted as they come, from whatever thread writes them.
class ListLog {
public:
    ListLog()
        : capture([this](const LogCapture::Record& record) { count(record); }, LogCapture::Keep::Nothing) {}

    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        sent = 0;
        codes.clear();
        bytes = 0;
        largest = 0;
    }
    // The log's text written since the last reset, every record's, and its largest record.
    qint64 bytesWritten() {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    qint64 largestRecord() {
        std::lock_guard<std::mutex> lock(mutex);
        return largest;
    }
    int sentCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    std::map<int, int> answerCodes() {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }

private:
    void count(const LogCapture::Record& record) {
        static const std::string asked = "function call: CoinNoteMgr::getAllCoinNote";
        static const std::string answered = "[CoinNoteMgr::onGetAllCoinNoteResult] code: ";
        std::lock_guard<std::mutex> lock(mutex);
        const auto size =
            qint64(record.file.size()) + qint64(record.function.size()) + qint64(record.text.size());
        bytes += size;
        largest = std::max(largest, size);
        if (record.text == asked)
            ++sent;
        else if (record.text.compare(0, answered.size(), answered) == 0)
            ++codes[std::atoi(record.text.c_str() + answered.size())];
    }

    std::mutex mutex;
    int sent = 0;
    std::map<int, int> codes;
    qint64 bytes = 0;
    qint64 largest = 0;
    // Last, so that its sink goes before the counts it writes to.
    LogCapture capture;
};

struct RateResult {
    int rate = 0;
    int announced = 0;
    int sent = 0;
    int answered = 0;
    int timedOut = 0;
    int otherFailures = 0;
    int toasts = 0;
    double busyShare = 0;
    double longestStallMs = 0;
    bool rowsMatch = false;
    QString rowsNote;
    qint64 logBytes = 0;
    qint64 largestRecord = 0;
};

class BusyRoom {
public:
    BusyRoom(DevSession& session, QMainWindow& hostWindow)
        : session(session)
        , server(*session.server()) {
        dialog = hostWindow.findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
        list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listWidget")) : nullptr;
        if (!list)
            qFatal("the plugin made no list");
    }

    // Before the plugin listens, so that these pins reach it as no announcements.
    static void fillRoom(SandboxServer& server) {
        for (int i = server.messages().size(); i < roomSize; ++i)
            server.pin(5000 + i, QStringLiteral("viewer %1").arg(i), QStringLiteral("message %1").arg(i),
                       1 + i % 100);
        runFor(500);
    }

    bool open() {
        session.pluginHost()->showWindow();
        return waitUntil([this] { return rowsEqualServer(); }, 20000);
    }

    RateResult run(int rate, int seconds) {
        RateResult result;
        result.rate = rate;
        log.reset();
        runFor(1000);
        log.reset();

        QString lastToast;
        QElapsedTimer clock;
        qint64 lastShotNs = 0;
        qint64 longestGapNs = 0;
        qint64 driverNs = 0;
        int next = 0;
        const int total = rate * seconds;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(tickMs);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGapNs = std::max(longestGapNs, now - lastShotNs);
            lastShotNs = now;
            QElapsedTimer driver;
            driver.start();
            // As many announcements as are due by now, so that the rate holds whatever the turns take.
            const int due = std::min<qint64>(total, now * rate / 1000000000);
            for (; next < due; ++next)
                announce(next);
            countToast(lastToast, result.toasts);
            driverNs += driver.nsecsElapsed();
        });
        const qint64 cpuBefore = threadCpuNs();
        clock.start();
        tick.start();
        waitUntil([&] { return next >= total; }, seconds * 1000 + 60000);
        const qint64 wallNs = clock.nsecsElapsed();
        const qint64 cpuNs = threadCpuNs() - cpuBefore;
        // One second after the last announcement the rows must be the server's.
        runFor(1000);
        tick.stop();
        result.rowsMatch = rowsEqualServer();
        result.rowsNote =
            QStringLiteral("%1 rows, server %2").arg(list->model()->rowCount()).arg(server.messages().size());
        // Let the exchanges still out end before the counts are read, so that none is counted as lost.
        waitUntil([this] { return answeredCount() >= log.sentCount(); }, 10000);

        result.announced = total;
        result.sent = log.sentCount();
        for (const auto& entry : log.answerCodes()) {
            result.answered += entry.second;
            if (entry.first == -4)
                result.timedOut += entry.second;
            else if (entry.first != 0)
                result.otherFailures += entry.second;
        }
        result.logBytes = log.bytesWritten();
        result.largestRecord = log.largestRecord();
        result.busyShare = double(cpuNs - driverNs) / double(wallNs);
        result.longestStallMs = double(longestGapNs) / 1e6;
        return result;
    }

private:
    void announce(int serial) {
        if (serial % 2 == 0) {
            // The pin is announced by the room itself.
            server.pin(9000 + serial % 1000, QStringLiteral("pinner %1").arg(serial),
                       QStringLiteral("pin %1").arg(serial), 5);
        } else {
            const QList<SandboxMessage> messages = server.messages();
            if (!messages.isEmpty())
                server.recall(messages.first().msgId);
            session.room()->announce(QJsonObject{{"cmd", "onRecallMsg"}, {"ret", 0}});
        }
    }

    // A toast counts when it appears or changes its text.
    void countToast(QString& last, int& count) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qstrcmp(window->metaObject()->className(), "KxToolTip") != 0)
                continue;
            const auto* label = qobject_cast<QLabel*>(window);
            const QString text = label && window->isVisible() ? label->text() : QString();
            if (!text.isEmpty() && text != last)
                ++count;
            last = text;
        }
    }

    int answeredCount() {
        int sum = 0;
        for (const auto& entry : log.answerCodes())
            sum += entry.second;
        return sum;
    }

    // The same number of rows, and every row that has its widget shows the server's entry at its place.
    bool rowsEqualServer() const {
        const QList<SandboxMessage> messages = server.messages();
        if (list->model()->rowCount() != messages.size())
            return false;
        int seen = 0;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QWidget* row = list->indexWidget(list->model()->index(i, 0));
            const auto* name = row ? row->findChild<QLabel*>(QStringLiteral("lbUserName")) : nullptr;
            if (!name)
                continue;
            ++seen;
            if (name->text() != messages.at(i).userName)
                return false;
        }
        return seen > 0 || messages.isEmpty();
    }

    DevSession& session;
    SandboxServer& server;
    QWidget* dialog = nullptr;
    QListView* list = nullptr;
    ListLog log;
};

QString optionValue(int argc, char** argv, const char* name, const QString& fallback) {
    const QString prefix = QStringLiteral("--%1=").arg(QLatin1String(name));
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(prefix))
            return arg.mid(prefix.size());
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QList<int> rates;
    for (const QString& rate :
         optionValue(argc, argv, "rates", QStringLiteral("10,50,200")).split(QLatin1Char(',')))
        rates << rate.toInt();
    const int seconds = optionValue(argc, argv, "seconds", QStringLiteral("30")).toInt();
    const QString module = optionValue(argc, argv, "module", QString());

    QApplication app(argc, argv);
    QList<RateResult> results;
    {
        QMainWindow hostWindow;
        hostWindow.resize(900, 640);
        hostWindow.show();
        DevSession session;
        DevSession::Options options;
        options.modulePath = module;
        QString error;
        if (!session.start(options, &error))
            qFatal("the development session did not start: %s", qPrintable(error));
        BusyRoom::fillRoom(*session.server());
        if (!session.pluginHost()->init(&hostWindow))
            qFatal("the plugin did not initialise");
        BusyRoom room(session, hostWindow);
        if (!room.open())
            qFatal("the window did not show the room's %d messages", roomSize);
        for (const int rate : rates)
            results << room.run(rate, seconds);
        session.shutdown();
    }

    BenchTable table(
        QStringLiteral("bench_busyroom: %1 s of announcements against a %2-entry room, window open")
            .arg(seconds)
            .arg(roomSize));
    table.setHeader({QStringLiteral("rate"), QStringLiteral("list requests sent / answered / timed out"),
                     QStringLiteral("requests a second"), QStringLiteral("failure toasts"),
                     QStringLiteral("GUI busy / longest stall"), QStringLiteral("rows = server's 1 s after"),
                     QStringLiteral("log written / largest record"), QStringLiteral("goals")});
    for (const RateResult& r : results) {
        const double perSecond = double(r.sent) / seconds;
        const bool met =
            r.timedOut == 0 && r.otherFailures == 0 && r.toasts == 0 && perSecond <= 5.0 && r.rowsMatch;
        table.addCells(
            {QStringLiteral("%1/s (%2 announced)").arg(r.rate).arg(r.announced),
             QStringLiteral("%1 / %2 / %3%4")
                 .arg(r.sent)
                 .arg(r.answered)
                 .arg(r.timedOut)
                 .arg(r.otherFailures ? QStringLiteral(" (+%1 other failures)").arg(r.otherFailures)
                                      : QString()),
             QString::number(perSecond, 'f', 2), QString::number(r.toasts),
             QStringLiteral("%1 % / %2 ms")
                 .arg(r.busyShare * 100, 0, 'f', 1)
                 .arg(r.longestStallMs, 0, 'f', 1),
             QStringLiteral("%1 (%2)").arg(r.rowsMatch ? QStringLiteral("yes") : QStringLiteral("no"),
                                           r.rowsNote),
             QStringLiteral("%1 MiB / %2 KiB")
                 .arg(double(r.logBytes) / (1024 * 1024), 0, 'f', 2)
                 .arg(double(r.largestRecord) / 1024, 0, 'f', 1),
             BenchTable::verdict(met)});
    }
    table.addNote(QStringLiteral(
        "goals: 0 time-outs and 0 failure toasts, at most 5 list requests a second, rows equal "
        "to the server's list 1 s after the last announcement"));
    table.print();
    return 0;
}
