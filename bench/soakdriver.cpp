#include "soakdriver.h"

#include "benchtable.h"
#include "devhostwindow.h"
#include "devsession.h"
#include "kxlog2.h"
#include "liveroom.h"
#include "logcapture.h"
#include "pluginhost.h"
#include "residentmemory.h"
#include "sandboxserver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

#include <cstdio>
#include <string>

namespace {

// Enough distinct payers that the avatar cache holds many files, few enough that they repeat.
constexpr int viewerCount = 50;
constexpr int firstViewerId = 20000;
// Pins beyond this many unanswered ones are skipped, so a slow server cannot pile up requests.
constexpr int maxPinsInFlight = 50;
// A confirmation that is still open after this long means the delete path hangs.
constexpr int confirmTimeoutMs = 5000;

const char* const listReplyPrefix = "[CoinNoteMgr::onGetAllCoinNoteResult] code: 0,";

} // namespace

SoakDriver::SoakDriver(const Options& options, QObject* parent)
    : QObject(parent)
    , options(options) {
    pinTimer.setTimerType(Qt::PreciseTimer);
    recallTimer.setTimerType(Qt::PreciseTimer);
    pinTimer.setInterval(1000 / qMax(1, options.pinsPerSec));
    recallTimer.setInterval(1000 / qMax(1, options.recallsPerSec));
    sampleTimer.setInterval(options.sampleSec * 1000);
    connect(&pinTimer, &QTimer::timeout, this, &SoakDriver::sltPin);
    connect(&recallTimer, &QTimer::timeout, this, &SoakDriver::sltRecallTopRow);
    connect(&sampleTimer, &QTimer::timeout, this, &SoakDriver::sltSample);
}

SoakDriver::~SoakDriver() {
    log.reset();
    if (session)
        session->shutdown();
    // The plugin's dialog is a child of the host window; the plugin has deleted it by now.
    delete hostWindow;
    delete session;
}

bool SoakDriver::start(QString* error) {
    log = std::make_unique<LogCapture>(
        [this](const LogCapture::Record& record) {
            if (record.text.rfind(listReplyPrefix, 0) == 0)
                ++listReplies;
            if (record.level == kx::LoglevelWarning)
                ++warnings;
        },
        LogCapture::Keep::Nothing);

    session = new DevSession;
    if (!session->start(DevSession::Options{}, error))
        return false;
    hostWindow = new DevHostWindow(session);
    hostWindow->show();
    connect(session->room(), &LiveRoom::sglRecalled, this, [this] { ++recallsDone; });
    connect(session->room(), &LiveRoom::sglRecallRefused, this, [this] { ++recallsRefused; });

    QWidget* dialog = hostWindow->findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
    list = dialog ? dialog->findChild<QListWidget*>(QStringLiteral("listWidget")) : nullptr;
    if (!list) {
        *error = QStringLiteral("the plugin made no paid-message dialog with a list");
        return false;
    }
    if (!session->pluginHost()->showWindow()) {
        *error = QStringLiteral("the plugin did not open its window");
        return false;
    }
    network = new QNetworkAccessManager(this);
    qApp->installEventFilter(this);

    clock.start();
    sltSample();
    pinTimer.start();
    recallTimer.start();
    sampleTimer.start();
    QTimer::singleShot(options.durationSec * 1000, this, &SoakDriver::finish);
    return true;
}

bool SoakDriver::eventFilter(QObject* watched, QEvent* event) {
    // The confirmation runs modally inside the plugin's slot, so it is answered from within its own loop.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        qstrcmp(watched->metaObject()->className(), "MsgDlg") == 0) {
        QPointer<QWidget> confirmation = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this, [this, confirmation] { confirm(confirmation); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SoakDriver::confirm(const QPointer<QWidget>& confirmation) {
    if (!confirmation)
        return;
    if (auto* button = confirmation->findChild<QAbstractButton*>(QStringLiteral("btnConfirm")))
        button->click();
    confirmPending = false;
}

void SoakDriver::sltPin() {
    if (pinsInFlight >= maxPinsInFlight) {
        ++pinsSkipped;
        return;
    }
    const int n = pinsSent++;
    const int viewer = n % viewerCount;
    // Every text is unique, so the top row can be told apart from the one clicked before.
    const QJsonObject body{{"user_id", firstViewerId + viewer},
                           {"user_name", QStringLiteral("观众%1").arg(viewer)},
                           {"msg", QStringLiteral("soak pin #%1: 主播加油，这是第%1条付费留言 🎉").arg(n)},
                           {"coins", 1 + (n * 37) % 5000}};
    QNetworkRequest request(QUrl(session->serverUrl() + QStringLiteral("/sandbox/pin")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Sandbox-Client", "soak");
    QNetworkReply* reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    ++pinsInFlight;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        --pinsInFlight;
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (reply->error() == QNetworkReply::NoError && answer.value("code").toInt(-1) == 0)
            ++pinsDone;
        else
            ++pinsFailed;
        reply->deleteLater();
    });
}

void SoakDriver::sltRecallTopRow() {
    if (confirmPending) {
        if (confirmWait.elapsed() > confirmTimeoutMs) {
            ++confirmStalls;
            confirmPending = false;
        }
        return;
    }
    if (!list)
        return;
    // The streamer deletes the topmost message not deleted yet: rows already clicked stay until their new
    // list comes, and waiting for it would tie the recall rate to the refresh time.
    QSet<QString> shown;
    QAbstractButton* target = nullptr;
    QString targetMsg;
    for (int i = 0; i < list->count(); ++i) {
        QWidget* row = list->itemWidget(list->item(i));
        auto* text = row ? row->findChild<QLabel*>(QStringLiteral("lbMsg")) : nullptr;
        auto* button = row ? row->findChild<QAbstractButton*>(QStringLiteral("btnDelete")) : nullptr;
        if (!text || !button)
            continue;
        shown.insert(text->text());
        if (!target && !clickedMsgs.contains(text->text())) {
            target = button;
            targetMsg = text->text();
        }
    }
    // Texts that left the list are done with; only those still shown need remembering.
    clickedMsgs.intersect(shown);
    if (!target)
        return;
    clickedMsgs.insert(targetMsg);
    confirmPending = true;
    confirmWait.start();
    ++deleteClicks;
    target->click();
}

void SoakDriver::sltSample() {
    Sample sample;
    sample.atSec = int((clock.elapsed() + 500) / 1000);
    sample.rssKiB = residentKiB();
    sample.rows = list ? list->count() : 0;
    sample.roomSize = session->server() ? session->server()->messages().size() : 0;
    sample.pinsDone = pinsDone;
    sample.recallsDone = recallsDone;
    sample.listReplies = listReplies;
    samples.append(sample);
    std::printf("soak: t=%4ds rss=%s rows=%d room=%d pins=%d recalls=%d list-replies=%d\n", sample.atSec,
                BenchTable::formatKiB(sample.rssKiB).toUtf8().constData(), sample.rows, sample.roomSize,
                sample.pinsDone, sample.recallsDone, sample.listReplies);
    std::fflush(stdout);
    // Past the first sample, every interval must have carried recalls.
    if (samples.size() > 1 && recallsDone == recallsAtLastSample)
        stalled = true;
    recallsAtLastSample = recallsDone;
}

void SoakDriver::finish() {
    pinTimer.stop();
    recallTimer.stop();
    sampleTimer.stop();
    if (samples.isEmpty() || samples.last().atSec < int(clock.elapsed() / 1000))
        sltSample();
    printSummary();
    const bool worked = !stalled && pinsDone > 0 && recallsDone > 0 && confirmStalls == 0;
    emit sglFinished(worked ? 0 : 1);
}

void SoakDriver::printSummary() const {
    BenchTable table(QStringLiteral("soak: resident memory while pinning and recalling"));
    table.setHeader({QStringLiteral("sample"), QStringLiteral("list"), QStringLiteral("resident"),
                     QStringLiteral("change"), QStringLiteral("work so far")});
    // The first interval warms caches (fonts, pictures, the avatar files); flatness is judged after it.
    const qint64 warm = samples.size() > 1 ? samples.at(1).rssKiB : samples.first().rssKiB;
    for (const Sample& sample : samples) {
        table.addRow({QStringLiteral("t=%1 s").arg(sample.atSec),
                      QStringLiteral("%1 rows, room %2").arg(sample.rows).arg(sample.roomSize),
                      BenchTable::formatKiB(sample.rssKiB),
                      QStringLiteral("%1%2 MiB vs warm")
                          .arg(sample.rssKiB >= warm ? "+" : "")
                          .arg((sample.rssKiB - warm) / 1024.0, 0, 'f', 2),
                      QStringLiteral("%1 pins, %2 recalls, %3 lists")
                          .arg(sample.pinsDone)
                          .arg(sample.recallsDone)
                          .arg(sample.listReplies)});
    }
    const qint64 growth = samples.last().rssKiB - warm;
    table.addNote(QStringLiteral("growth after warm-up: %1 MiB (%2)")
                      .arg(growth / 1024.0, 0, 'f', 2)
                      .arg(growth < 2048 ? QStringLiteral("FLAT") : QStringLiteral("GROWING")));
    table.addNote(
        QStringLiteral("pins sent %1, done %2, failed %3, skipped %4; delete clicks %5, recalls %6, "
                       "refused %7, confirmation stalls %8; warnings logged %9")
            .arg(pinsSent)
            .arg(pinsDone)
            .arg(pinsFailed)
            .arg(pinsSkipped)
            .arg(deleteClicks)
            .arg(recallsDone)
            .arg(recallsRefused)
            .arg(confirmStalls)
            .arg(int(warnings)));
    table.print();
}
