/*
 * Puts a steady load of pins and recalls on a sandbox server, restarts that server at intervals,
 * and samples the process until the run's time is up. start() builds the log counter, session and
 * host window, then starts the timers. sltTick issues requests by elapsed load time, while
 * replies, log records and toasts raise counters that sltSample copies into samples. A restart
 * pauses the load and passes through sltRestart, restartWhenQuiet and checkAfterRestart, which
 * resumes it. finish() turns samples and totals into an exit code.
 */
#include "soakdriver.h"

#include "benchtable.h"
#include "devhostwindow.h"
#include "devsession.h"
#include "kxlog2.h"
#include "logcapture.h"
#include "pluginhost.h"
#include "residentmemory.h"
#include "sandboxserver.h"
#include "soakprocess.h"
#include "soakturnclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <string>

namespace {

// Enough distinct payers that the avatar cache holds many files, few enough that they repeat.
constexpr int viewerCount = 50;
constexpr int firstViewerId = 20000;
// Requests beyond this many unanswered ones wait, so a slow server cannot pile them up.
constexpr int maxInFlight = 100;
constexpr int tickMs = 10;
// After a restart the rows must equal the server's room within this long.
constexpr int matchWithinMs = 2000;
// Before a restart the load rests until the soak's requests are answered, and a moment more for the
// plugin's own list request.
constexpr int quietWaitMs = 3000;
constexpr int quietAfterMs = 500;

// These are matched against the wording of log records, so rewording those records changes the
// counts without any error here.
const char* const listServed = "getStickyMessage -> HTTP";
const char* const replyHeadStart = "[CoinNoteMgr::";

// Pin 137 comes from viewer 37 with id 20037 and carries 1 + 5069 % 5000 = 70 coins. Coins stay
// within 1 to 5000.
QJsonObject pinBody(qint64 n) {
    const int viewer = int(n % viewerCount);
    // Every text is unique, and the coins vary, so a list's count and coin sum tell lists apart.
    return QJsonObject{{"user_id", firstViewerId + viewer},
                       {"user_name", QStringLiteral("观众%1").arg(viewer)},
                       {"msg", QStringLiteral("soak pin #%1: 主播加油，这是第%1条付费留言 🎉").arg(n)},
                       {"coins", int(1 + (n * 37) % 5000)}};
}

} // namespace

SoakDriver::SoakDriver(const Options& options, SoakTurnClock* clock, QObject* parent)
    : QObject(parent)
    , options(options)
    , turns(clock) {
    tickTimer.setTimerType(Qt::PreciseTimer);
    tickTimer.setInterval(tickMs);
    sampleTimer.setInterval(options.sampleSec * 1000);
    restartTimer.setInterval(options.restartSec * 1000);
    connect(&tickTimer, &QTimer::timeout, this, &SoakDriver::sltTick);
    connect(&sampleTimer, &QTimer::timeout, this, &SoakDriver::sltSample);
    connect(&restartTimer, &QTimer::timeout, this, &SoakDriver::sltRestart);
}

// The log capture goes first because its callback raises counters of this object, and shutdown may
// still log. The session goes last because the host window was built on it.
SoakDriver::~SoakDriver() {
    log.reset();
    if (session)
        session->shutdown();
    // The plugin's dialog is a child of the host window; the plugin has deleted it by now.
    delete hostWindow;
    delete session;
}

void SoakDriver::startLog() {
    log = std::make_unique<LogCapture>(
        [this](const LogCapture::Record& record) {
            if (record.text.find(listServed) != std::string::npos)
                ++listRequests;
            // rfind with position 0 tests only the start of the text, so a record that merely
            // quotes the head further on is passed over.
            if (record.text.rfind(replyHeadStart, 0) != 0)
                return;
            if (record.text.find("] code: -4,") != std::string::npos)
                ++timeOuts;
            // A reply with code -4 lands here too, so it counts both as a time-out and as a failed
            // reply.
            if (record.text.find("] code: 0,") == std::string::npos)
                ++failedReplies;
        },
        LogCapture::Keep::Nothing);
}

// Tops the room up from its present size by calling the server directly, so these messages appear
// in no pin count. They do use up pinNumber, which keeps their texts different from those of later
// pins.
void SoakDriver::fillRoom() {
    SandboxServer* server = session->server();
    for (int n = server->messages().size(); n < options.roomSize; ++n) {
        const QJsonObject body = pinBody(pinNumber++);
        server->pin(body.value("user_id").toInt(), body.value("user_name").toString(),
                    body.value("msg").toString(), body.value("coins").toInt());
    }
}

bool SoakDriver::start(QString* error) {
    startLog();
    session = new DevSession;
    if (!session->start(DevSession::Options{}, error))
        return false;
    // Filled before the host window exists, so the plugin meets a room that is already at its
    // size.
    fillRoom();
    hostWindow = new DevHostWindow(session);
    hostWindow->show();
    QWidget* dialog = hostWindow->findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
    list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listWidget")) : nullptr;
    // The signal is not part of QListView, so it is connected by its text and checked only at run
    // time. A renamed signal or changed parameters make the connection false and end the start
    // with an error.
    if (!list || !connect(list, SIGNAL(sglListShown(int, qint64)), this, SLOT(sltShown(int, qint64)))) {
        *error = QStringLiteral("the plugin made no paid-message dialog with its list");
        return false;
    }
    if (!session->pluginHost()->showWindow()) {
        *error = QStringLiteral("the plugin did not open its window");
        return false;
    }
    network = new QNetworkAccessManager(this);
    qApp->installEventFilter(this);

    clock.start();
    loadClock.start();
    // Taken and discarded so that the long turns of the start-up do not show in the first sample.
    turns->takeLongestUs();
    sltSample();
    tickTimer.start();
    sampleTimer.start();
    restartTimer.start();
    QTimer::singleShot(options.durationSec * 1000, this, &SoakDriver::finish);
    return true;
}

// Installed on the application, so it sees the events of other objects as well. The toast is known
// by its exact class name, and the event is passed on untouched.
bool SoakDriver::eventFilter(QObject* watched, QEvent* event) {
    // The soak fails nothing on purpose: every toast is a false one.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        qstrcmp(watched->metaObject()->className(), "KxToolTip") == 0)
        ++toasts;
    return QObject::eventFilter(watched, event);
}

void SoakDriver::sltTick() {
    // Marks the turn as holding the soak's own work, which sltSample reports beside the longest
    // turn.
    turns->markOwnTurn();
    if (paused)
        return;
    const qint64 loadMs = loadMsBefore + loadClock.elapsed();
    // The number due follows from load time, not from ticks, so a late tick catches up. At 5 pins
    // per second, 2000 ms of load make 10 due, and with 7 issued the loop sends 3 unless
    // maxInFlight stops it.
    while (pinsIssued < loadMs * options.pinsPerSec / 1000 && inFlight < maxInFlight)
        pinOne();
    while (recallsIssued < loadMs * options.recallsPerSec / 1000 && inFlight < maxInFlight) {
        // Counted even when nothing is recalled: the loop needs this to end, and recalls skipped
        // in a small room are not made up later.
        ++recallsIssued;
        // The room is held near its size: past it, the oldest message goes.
        if (session->server()->messages().size() > options.roomSize)
            recallOldest();
    }
}

void SoakDriver::post(const QString& path, const QJsonObject& body, const std::function<void(bool)>& done) {
    QNetworkRequest request(QUrl(session->serverUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Sandbox-Client", "soak");
    QNetworkReply* reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    ++inFlight;
    // The request leaves inFlight before done runs, whether it succeeded or failed; otherwise
    // failures would use up maxInFlight and stall the load.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done] {
        turns->markOwnTurn();
        --inFlight;
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // An answer that is no JSON object or has no code reads as -1 and so counts as failed.
        done(reply->error() == QNetworkReply::NoError && answer.value("code").toInt(-1) == 0);
        reply->deleteLater();
    });
}

void SoakDriver::pinOne() {
    ++pinsIssued;
    post(QStringLiteral("/sandbox/pin"), pinBody(pinNumber++),
         [this](bool ok) { ok ? ++pinsDone : ++pinsFailed; });
}

void SoakDriver::recallOldest() {
    // The room changes only once the server handles a recall, so several recalls from one tick
    // would all pick the same message. recallsAsked makes each take the next one, and the answer
    // removes the id either way, so a failed recall can be tried again.
    for (const SandboxMessage& message : session->server()->messages()) {
        if (recallsAsked.contains(message.msgId))
            continue;
        const QString msgId = message.msgId;
        recallsAsked.insert(msgId);
        post(QStringLiteral("/sandbox/recall"), QJsonObject{{"msg_id", msgId}}, [this, msgId](bool ok) {
            recallsAsked.remove(msgId);
            ok ? ++recallsDone : ++recallsFailed;
        });
        return;
    }
}

void SoakDriver::sltShown(int count, qint64 coins) {
    shownCount = count;
    shownCoins = coins;
}

// Compares what the list last announced, and the rows its model holds, with the server's room. The
// coin sum catches a list of the right length with other messages in it.
bool SoakDriver::rowsMatchRoom() const {
    qint64 coins = 0;
    const QList<SandboxMessage> room = session->server()->messages();
    for (const SandboxMessage& message : room)
        coins += message.coins;
    return shownCount == room.size() && shownCoins == coins && list &&
           list->model()->rowCount() == room.size();
}

void SoakDriver::sltRestart() {
    turns->markOwnTurn();
    paused = true;
    // Banks the load time so far, so the pause makes no requests due. Without this, a pause of 4 s
    // at 5 pins per second would end in a burst of 20.
    loadMsBefore += loadClock.elapsed();
    restartClock.start();
    restartWhenQuiet();
}

void SoakDriver::restartWhenQuiet() {
    turns->markOwnTurn();
    // Waits by timer, not in a loop, because the replies that lower inFlight arrive through the
    // event loop. Once quietWaitMs has passed, the restart goes ahead even with requests
    // unanswered.
    if (inFlight > 0 && restartClock.elapsed() < quietWaitMs) {
        QTimer::singleShot(tickMs, this, &SoakDriver::restartWhenQuiet);
        return;
    }
    QTimer::singleShot(quietAfterMs, this, [this] {
        turns->markOwnTurn();
        SandboxServer* server = session->server();
        server->stop();
        if (!server->start())
            std::printf("soak: the sandbox did not start again\n");
        ++restarts;
        // Started afresh so that the match time leaves out the wait for quiet and the restart
        // itself.
        restartClock.start();
        // The room goes on: one pin, which the room announces, and the list must follow.
        pinOne();
        checkAfterRestart();
    });
}

void SoakDriver::checkAfterRestart() {
    turns->markOwnTurn();
    // The pin must be answered first: until it lands, the old rows may still equal the old room
    // and would pass as a match too early.
    const bool matched = inFlight == 0 && rowsMatchRoom();
    if (!matched && restartClock.elapsed() < matchWithinMs) {
        QTimer::singleShot(tickMs, this, &SoakDriver::checkAfterRestart);
        return;
    }
    if (matched) {
        ++restartsMatched;
        slowestMatchMs = qMax(slowestMatchMs, restartClock.elapsed());
    } else {
        std::printf("soak: restart %d: rows %d (coins %lld) where the room has %d\n", restarts, shownCount,
                    static_cast<long long>(shownCoins), int(session->server()->messages().size()));
    }
    paused = false;
    // Counts from zero again, since the time before the pause is already in loadMsBefore.
    loadClock.start();
}

void SoakDriver::sltSample() {
    turns->markOwnTurn();
    SoakSample sample;
    // Rounded to the nearest second, so a timer firing a little early at 29 990 ms still gives 30.
    sample.atSec = int((clock.elapsed() + 500) / 1000);
    sample.rssKiB = residentKiB();
    sample.threads = SoakProcess::threads();
    sample.descriptors = SoakProcess::descriptors();
    sample.logBytes = SoakProcess::logBytes(options.logPath);
    QByteArray longestWhat;
    sample.longestTurnUs = turns->takeLongestUs(&longestWhat);
    sample.longestOwnTurnUs = turns->takeLongestOwnUs();
    sample.rows = list ? list->model()->rowCount() : 0;
    sample.roomSize = session->server()->messages().size();
    // This and the counts below run from the start of the soak, not from the previous sample.
    sample.pins = pinsDone;
    sample.recalls = recallsDone;
    sample.lists = listRequests;
    sample.timeOuts = timeOuts;
    sample.toasts = toasts;
    samples.append(sample);
    std::printf("soak: t=%4ds rss=%s threads=%d fds=%d log=%lld B turn=%.1f ms rows=%d room=%d pins=%d "
                "recalls=%d lists=%d time-outs=%d toasts=%d (longest turn: %s; the soak's own %.1f ms)\n",
                sample.atSec, BenchTable::formatKiB(sample.rssKiB).toUtf8().constData(), sample.threads,
                sample.descriptors, static_cast<long long>(sample.logBytes), sample.longestTurnUs / 1000.0,
                sample.rows, sample.roomSize, sample.pins, sample.recalls, sample.lists, sample.timeOuts,
                sample.toasts, longestWhat.constData(), sample.longestOwnTurnUs / 1000.0);
    // Output to a file or pipe is held back in a buffer; flushing lets each sample be read during
    // the run and keeps it if the process dies.
    std::fflush(stdout);
}

void SoakDriver::finish() {
    tickTimer.stop();
    sampleTimer.stop();
    restartTimer.stop();
    // Adds a closing sample unless one was just taken. With the last at 590 s and the end at 600
    // 003 ms, 590 is below 600 and one more is taken; with the last at 600 s it is not.
    if (samples.isEmpty() || samples.last().atSec < int(clock.elapsed() / 1000))
        sltSample();
    SoakReport::printTable(samples);
    SoakTotals totals;
    totals.pinsFailed = pinsFailed;
    totals.recallsFailed = recallsFailed;
    totals.failedReplies = failedReplies;
    totals.restarts = restarts;
    totals.restartsMatched = restartsMatched;
    totals.slowestMatchMs = slowestMatchMs;
    // Sends 0 when the verdicts pass and 1 when they do not.
    emit sglFinished(SoakReport::printVerdicts(samples, totals) ? 0 : 1);
}
