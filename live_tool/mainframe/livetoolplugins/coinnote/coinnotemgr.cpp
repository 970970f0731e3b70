#include "coinnotemgr.h"

#include "cachefolder.h"
#include "coinnote.h"
#include "coinnoteclock.h"
#include "coinnotedlg.h"
#include "kxlog2.h"
#include "kxtooltip.h"
#include "netrove.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <ctime>
#include <functional>

#include <sys/stat.h>

using namespace std::placeholders;
using Zentrin::Netrove::AccountInfo;
using Zentrin::Netrove::HttpDownloader;
using Zentrin::Netrove::HttpRequester;

namespace {

// Log readers match records by this path, so it must not follow the build folder as __FILE__ would.
const char* const sourcePath = "live_tool/mainframe/livetoolplugins/coinnote/coinnotemgr.cpp";

// The fixed values the HTTP library expects in its unnamed positions.
constexpr int requestMethod = 7;
constexpr int requestRetries = 1;
constexpr int requestTimeoutMs = 3000;
constexpr int downloadRetries = 1;
constexpr int downloadTimeoutMs = 6000;
constexpr int downloadFlags = 0;

constexpr int tipMsec = 3000;

// A refresh the room announced goes out no sooner than this after the list request before it: a busy room
// announces far more often than a whole list can be fetched and shown.
constexpr int notificationPaceMs = 250;
// A recall not confirmed by a list without its message within this long is reported to the streamer.
constexpr int recallConfirmMs = 5000;
// A picture file older than this is fetched again: the payer may have changed the picture behind the same
// address.
constexpr qint64 pictureMaxAgeSecs = 10 * 60;

// Every record keeps at most this much UTF-8: an answer may be megabytes long, and a live-room message or a
// viewer's text as long as the host lets through.
constexpr int maxRecordBytes = 64 * 1024;

// A list answer longer than this (about a thousand entries) is parsed off the GUI thread and its records
// completed over several event-loop turns; a shorter one is shown within the call.
constexpr int parseAsideFrom = 128 * 1024;
// The share of one event-loop turn given to completing records, well within a 60 Hz frame.
constexpr qint64 recordSliceNs = 6 * 1000 * 1000;

// The text's size in UTF-8, or some size over the cap once it passes it: only that is ever asked, and a
// long answer need not be counted to its end.
int utf8Size(const QString& text) {
    // A UTF-16 unit never takes more than three bytes, so a short text needs no closer look.
    if (text.size() <= maxRecordBytes / 3)
        return text.toUtf8().size();
    int bytes = 0;
    for (const QChar c : text) {
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
        if (bytes > maxRecordBytes)
            break;
    }
    return bytes;
}

// The longest run of whole characters from the start of text that takes at most `bytes` in UTF-8.
QString leftWithin(const QString& text, int bytes) {
    int used = 0;
    int units = 0;
    while (units < text.size()) {
        const QChar c = text.at(units);
        int width = c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        int step = 1;
        if (c.isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()) {
            width = 4;
            step = 2;
        }
        if (used + width > bytes)
            break;
        used += width;
        units += step;
    }
    return text.left(units);
}

// head, text and tail as one record; when that would pass the cap, text is cut between characters and
// followed by note, whose %1 says how long text was.
QString boundedRecord(const QString& head, const QString& text, const QString& note,
                      const QString& tail = QString()) {
    const int fixed = utf8Size(head) + utf8Size(tail);
    if (fixed + utf8Size(text) <= maxRecordBytes)
        return head + text + tail;
    const QString cutNote = note.arg(text.size());
    return head + leftWithin(text, qMax(0, maxRecordBytes - fixed - utf8Size(cutNote))) + cutNote + tail;
}

void writeLog(int line, int level, const QString& text) {
    QByteArray bytes = text.toUtf8();
    // The records below bound their own parts; this holds for any other.
    if (bytes.size() > maxRecordBytes)
        bytes = boundedRecord(QString(), text, QStringLiteral(" [record cut here: %1 characters in all]"))
                    .toUtf8();
    kx::LogMessage(sourcePath, line, level, "").stream() << bytes.constData();
}

void logCall(int line, const char* method) {
    writeLog(line, kx::LoglevelInfo, QStringLiteral("function call: %1").arg(QLatin1String(method)));
}

QString replyHead(const char* handler, int code) {
    return QStringLiteral("[%1] code: %2, Data: ").arg(QLatin1String(handler), QString::number(code));
}

void logReply(int line, const char* handler, int code, const QString& data) {
    // Built by concatenation, so that a "%1" inside the server's data is never taken as a placeholder.
    writeLog(line, kx::LoglevelInfo,
             boundedRecord(replyHead(handler, code), data,
                           QStringLiteral(" [answer cut here: %1 characters in all]")));
}

QByteArray sha1(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// A refresh storm brings the same list again and again: said once in full, then by its size and hash.
void logRepeatedReply(int line, const char* handler, int code, int size, const QByteArray& digest) {
    writeLog(line, kx::LoglevelInfo,
             replyHead(handler, code) + QStringLiteral("same as the previous answer: %1 characters, SHA-1 %2")
                                            .arg(size)
                                            .arg(QString::fromLatin1(digest.toHex().left(12))));
}

// Asked anew every time: the host may sign in another user while the module is loaded.
AccountInfo* account() {
    return static_cast<AccountInfo*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindAccountInfo));
}

QString currentUserId() {
    AccountInfo* info = account();
    return info ? info->getUserId() : QString();
}

// False where the handling of a reply stops without effect: a failed exchange or an answer that is not JSON.
bool readReplyUtf8(int code, const QByteArray& utf8, QJsonObject& reply) {
    if (code != 0)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    reply = document.object();
    return true;
}

bool readReply(int code, const QString& data, QJsonObject& reply) {
    return code == 0 && readReplyUtf8(code, data.toUtf8(), reply);
}

// Only the JSON number 0 counts; "0" as a string is a refusal like any other value.
bool replySucceeded(const QJsonObject& reply) {
    const QJsonValue code = reply.value(QStringLiteral("code"));
    return code.isDouble() && code.toDouble() == 0;
}

// The folder the payers' pictures go into, ending with "/", and whether it may be written into. Checked again
// before every batch of downloads: a temporary folder may be cleaned while the host runs, and is made again.
QString avatarDir;
bool avatarDirUsable = false;
// Each way of falling back is said once a process, not at every refresh.
bool ownFolderAnnounced = false;
bool noFolderAnnounced = false;

// Each folder of the chain, the first one included, made if missing and checked; false at the first refused.
bool prepareChain(const QStringList& chain, QString* refused, QString* reason) {
    for (const QString& dir : chain) {
        if (!CacheFolder::prepare(dir, reason)) {
            *refused = dir;
            return false;
        }
    }
    return true;
}

// The shared folder under the temporary location when it is ours alone; else one under the user's cache or
// runtime folder, which nobody else can make first, so that no other user can switch pictures off.
void chooseAvatarDir() {
    const QString tool = tempDataDir();
    const QString shared = tool + QStringLiteral("lotterData/");
    QString refused;
    QString reason;
    if (prepareChain({tool, shared}, &refused, &reason)) {
        avatarDir = shared;
        avatarDirUsable = true;
        return;
    }
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (base.isEmpty())
            continue;
        const QString ownTool = base + QStringLiteral("/ZentrinTool/");
        const QString own = ownTool + QStringLiteral("lotterData/");
        QString ownRefused;
        QString ownReason;
        if (!prepareChain({base + QLatin1Char('/'), ownTool, own}, &ownRefused, &ownReason))
            continue;
        if (!ownFolderAnnounced) {
            ownFolderAnnounced = true;
            writeLog(__LINE__, kx::LoglevelWarning,
                     QStringLiteral("avatar folder %1 not used: %2; pictures go to %3 instead")
                         .arg(refused, reason, own));
        }
        avatarDir = own;
        avatarDirUsable = true;
        return;
    }
    // Rows still name the shared file; nothing is written anywhere.
    avatarDir = shared;
    avatarDirUsable = false;
    if (!noFolderAnnounced) {
        noFolderAnnounced = true;
        writeLog(
            __LINE__, kx::LoglevelWarning,
            QStringLiteral("avatar folder %1 not used, no pictures are downloaded: %2").arg(refused, reason));
    }
}

// The switch is the streamer's own click: the one request the HTTP library sends ahead of the automatic ones,
// never behind them.
void sendStreamersRequest(HttpRequester* requester, const QString& path, const QVariantMap& params,
                          Zentrin::Netrove::HttpCallback callback) {
    requester->request(requestMethod | Zentrin::Netrove::RequestByStreamer, path, params, std::move(callback),
                       requestRetries, requestTimeoutMs);
}

// The file is there and younger than the picture's age limit. A plain stat: QFileInfo's times go through the
// local time zone, which costs more than the rest of a thousand records' handling.
bool pictureIsFresh(const QString& path) {
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return std::time(nullptr) - info.st_mtime < pictureMaxAgeSecs;
}

} // namespace

QString tempDataDir() {
    static QString dir;
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/") +
              QStringLiteral("ZentrinTool");
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
    }
    return dir;
}

CoinNoteMgr::CoinNoteMgr(CoinNote* plugin, QObject* parent)
    : QObject(parent)
    , plugin(plugin) {
    downloader = static_cast<HttpDownloader*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindDownloader));
    requester = static_cast<HttpRequester*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindRequester));
}

CoinNoteMgr::~CoinNoteMgr() {
    // A parse still running posts its result to this object, whose deletion then drops it unread.
    ++parseTicket;
    if (parseThread.joinable())
        parseThread.join();
    // Deleting the HTTP objects ends their pending callbacks, which hold a plain pointer to this manager.
    delete dialog.data();
    dialog = nullptr;
    delete downloader;
    downloader = nullptr;
    delete requester;
    requester = nullptr;
}

void CoinNoteMgr::initDialog(QWidget* parent) {
    parentWidget = parent;
    dialog = new CoinNoteDlg(this, parent);
}

void CoinNoteMgr::showDialog() {
    networkTipShown = false;
    configAnsweredThisOpening = false;
    getConfig();
    if (dialog) {
        dialog->showLoadState(CoinNoteDlg::LoadState::Loading);
        // What the switch showed may have changed on the server since; it waits for this opening's answer.
        dialog->setSwitchKnown(false);
        dialog->show();
    }
}

void CoinNoteMgr::closeDialog() {
    if (dialog)
        dialog->hide();
    if (dialog && dialog->isVisible())
        return;
    if (plugin)
        plugin->notifyWindowClosed();
}

void CoinNoteMgr::onDialogClosed() {
    if (dialog && dialog->isVisible())
        return;
    if (plugin)
        plugin->notifyWindowClosed();
}

void CoinNoteMgr::showTip(const QString& text) {
    showToolTip(text, tipMsec);
}

void CoinNoteMgr::showNetworkTip() {
    if (networkTipShown)
        return;
    networkTipShown = true;
    showTip(tr("网络异常，请稍后重试"));
}

void CoinNoteMgr::getConfig() {
    logCall(__LINE__, "CoinNoteMgr::getConfig");
    QVariantMap params;
    params.insert(QStringLiteral("host_id"), currentUserId());
    const quint64 serial = order.configSent();
    requester->request(requestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/getConfig"), params,
                       std::bind(&CoinNoteMgr::handleConfigReply, this, serial, _1, _2), requestRetries,
                       requestTimeoutMs);
}

void CoinNoteMgr::getAllCoinNote() {
    logCall(__LINE__, "CoinNoteMgr::getAllCoinNote");
    QVariantMap params;
    // The streamer's own id is the room's id; text that is not a decimal number gives 0.
    params.insert(QStringLiteral("room_id"), currentUserId().toInt(nullptr, 10));
    const quint64 serial = order.listSent();
    listInFlight = serial;
    lastListSentMs = CoinNoteClock::current().nowMs();
    requester->request(requestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage"), params,
                       std::bind(&CoinNoteMgr::handleListReply, this, serial, _1, _2), requestRetries,
                       requestTimeoutMs);
}

void CoinNoteMgr::setCoinNoteSwitch(bool on) {
    logCall(__LINE__, "CoinNoteMgr::setCoinNoteSwitch");
    QVariantMap params;
    params.insert(QStringLiteral("switch"), on ? 1 : 0);
    const quint64 serial = order.switchSent(on);
    sendStreamersRequest(requester, QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch"), params,
                         std::bind(&CoinNoteMgr::handleSwitchReply, this, serial, on, _1, _2));
}

// Called directly, a handler takes the answer as the one to the latest request of its kind.
void CoinNoteMgr::onGetConfigResult(int code, QString data, int) {
    handleConfigReply(order.latestConfig(), code, data);
}

void CoinNoteMgr::onGetAllCoinNoteResult(int code, QString data, int) {
    handleListReply(order.latestList(), code, data);
}

void CoinNoteMgr::onSetCoinNoteSwitchResult(int code, QString data, int) {
    handleSwitchReply(order.latestSwitch(), order.latestSwitchOn(), code, data);
}

void CoinNoteMgr::handleConfigReply(quint64 serial, int code, const QString& data) {
    logReply(__LINE__, "CoinNoteMgr::onGetConfigResult", code, data);
    // Logged, and no more: no list request, toast or switch from an opening the streamer has left.
    if (!order.isLatestConfig(serial))
        return;
    const bool firstOfOpening = !configAnsweredThisOpening;
    configAnsweredThisOpening = true;
    QJsonObject reply;
    const bool read = readReply(code, data, reply);
    if (!read || !replySucceeded(reply)) {
        if (!read) {
            showNetworkTip();
        } else {
            const QString message = reply.value(QStringLiteral("message")).toString();
            if (!message.isEmpty())
                showTip(message);
        }
        if (dialog) {
            dialog->showLoadState(CoinNoteDlg::LoadState::Failed);
            // With a state known from before, the switch shows it and may be used; else it stays unknown.
            if (firstOfOpening && order.stateKnown())
                dialog->setSwitchKnown(true);
        }
        return;
    }
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const int switchValue = body.value(QStringLiteral("switch")).toInt(0);
    if (order.configAnswered(serial, switchValue == 1) && dialog)
        dialog->setSwitchChecked(switchValue == 1);
    if (dialog)
        dialog->setSwitchKnown(true);
    // With the feature off the list is not asked for, and the dialog keeps the rows it had.
    if (switchValue == 1)
        askForList(ListCause::Opening);
    else if (dialog)
        dialog->showLoadState(CoinNoteDlg::LoadState::FeatureOff);
}

void CoinNoteMgr::askForList(ListCause cause) {
    const bool paced = cause == ListCause::Notification;
    // One refresh waits for every trigger; it is paced only if each of them was an announcement.
    pendingPaced = listPending ? pendingPaced && paced : paced;
    listPending = true;
    pendingByStreamer = pendingByStreamer || cause == ListCause::Retry;
    sendListIfDue();
}

void CoinNoteMgr::sendListIfDue() {
    // One list request out at a time: the one waiting goes when the answer comes, whatever it is, and has
    // been handled: a long answer is handled over several turns, and the next one would wait behind it.
    if (!listPending || listInFlight != 0 || !listJobs.empty())
        return;
    if (pendingPaced && lastListSentMs >= 0) {
        const qint64 wait = notificationPaceMs - (CoinNoteClock::current().nowMs() - lastListSentMs);
        if (wait > 0) {
            // One call waits at a time; it looks again when it comes, as something else may have sent the
            // list.
            if (!paceCallWaiting) {
                paceCallWaiting = true;
                CoinNoteClock::current().callAfter(int(wait), this, [this]() {
                    paceCallWaiting = false;
                    sendListIfDue();
                });
            }
            return;
        }
    }
    listPending = false;
    const bool byStreamer = pendingByStreamer;
    pendingByStreamer = false;
    getAllCoinNote();
    if (byStreamer)
        streamersListSerial = order.latestList();
}

void CoinNoteMgr::retryList() {
    askForList(ListCause::Retry);
}

void CoinNoteMgr::handleListReply(quint64 serial, int code, const QString& data) {
    const bool jobRunning = !listJobs.empty();
    if (jobRunning || data.size() > parseAsideFrom) {
        // Logged at its turn, so the records keep the answers' order.
        listJobs.push_back(ListJob{serial, code, data, serial == streamersListSerial, lastRecallId});
        if (!jobRunning)
            startNextListJob();
    } else {
        logListReply(code, data, QByteArray());
        applyListReply(serial, code, data);
    }
    if (serial == listInFlight) {
        listInFlight = 0;
        sendListIfDue();
    }
}

void CoinNoteMgr::logListReply(int code, const QString& data, const QByteArray& digest) {
    // Compared with the last answer by its text while that is kept, else by its hash.
    const bool sameSize = code == 0 && !data.isEmpty() && code == lastListCode && data.size() == lastListSize;
    QByteArray hash = digest;
    if (sameSize && hash.isEmpty() && !lastListDigest.isEmpty())
        hash = sha1(data.toUtf8());
    if (sameSize && (lastListDigest.isEmpty() ? data == lastListData : hash == lastListDigest)) {
        logRepeatedReply(__LINE__, "CoinNoteMgr::onGetAllCoinNoteResult", code, data.size(),
                         hash.isEmpty() ? sha1(data.toUtf8()) : hash);
        return;
    }
    logReply(__LINE__, "CoinNoteMgr::onGetAllCoinNoteResult", code, data);
    lastListCode = code;
    lastListSize = data.size();
    lastListDigest = digest;
    // Shared, not copied, and only without a hash: the text lives on only until the next answer.
    lastListData = digest.isEmpty() ? data : QString();
}

void CoinNoteMgr::applyListReply(quint64 serial, int code, const QString& data) {
    // The answer to a later request is already on screen: this older list would bring back what it removed.
    if (order.listIsStale(serial))
        return;
    ParsedList parsed = parseListReply(code, data.toUtf8());
    if (!applyParsedList(ListJob{serial, code, QString(), serial == streamersListSerial, lastRecallId},
                         parsed))
        return;
    completeRecords(-1);
    showCompletedList();
}

CoinNoteMgr::ParsedList CoinNoteMgr::parseListReply(int code, const QByteArray& utf8) {
    ParsedList parsed;
    QJsonObject reply;
    parsed.read = readReplyUtf8(code, utf8, reply);
    parsed.succeeded = parsed.read && replySucceeded(reply);
    if (!parsed.succeeded) {
        if (parsed.read)
            parsed.message = reply.value(QStringLiteral("message")).toString();
        return parsed;
    }
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const QJsonArray entries = body.value(QStringLiteral("message_list")).toArray();
    parsed.list.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        parsed.list.append(CoinNoteInfo::fromJson(entries.at(i)));
    return parsed;
}

bool CoinNoteMgr::applyParsedList(const ListJob& job, ParsedList& parsed) {
    if (!parsed.succeeded) {
        // What the streamer asked for is answered every time; automatic refreshes say so once an opening.
        if (job.byStreamer) {
            showTip(parsed.message.isEmpty() ? tr("网络异常，请稍后重试") : parsed.message);
        } else if (!parsed.read) {
            showNetworkTip();
        }
        if (dialog) {
            dialog->showLoadState(CoinNoteDlg::LoadState::Failed);
            if (listHandedToDialog)
                dialog->setListStale(true);
        }
        return false;
    }
    order.listShown(job.serial);
    pendingRecords = std::move(parsed.list);
    pendingNext = 0;
    pendingIds.clear();
    pendingRecallsUpTo = job.recallsUpTo;
    // Only recalls sent before the answer came can be confirmed by it.
    pendingCollectsIds = false;
    for (const Recall& recall : recalls)
        pendingCollectsIds = pendingCollectsIds || recall.id <= pendingRecallsUpTo;
    if (!pendingRecords.isEmpty())
        chooseAvatarDir();
    return true;
}

bool CoinNoteMgr::completeRecords(qint64 budgetNs) {
    QElapsedTimer clock;
    clock.start();
    const int count = pendingRecords.size();
    while (pendingNext < count) {
        // Checked every few records: a record costs microseconds, the clock is not free either.
        const int end = qMin(count, pendingNext + 64);
        for (; pendingNext < end; ++pendingNext) {
            CoinNoteInfo& info = pendingRecords[pendingNext];
            info.avatarPath = avatarFilePath(info.userId);
            if (avatarDirUsable)
                fetchPictureIfNeeded(info.userImg, info.avatarPath);
            if (pendingCollectsIds)
                pendingIds.insert(info.msgId);
        }
        if (budgetNs >= 0 && pendingNext < count && clock.nsecsElapsed() >= budgetNs)
            return false;
    }
    return true;
}

void CoinNoteMgr::showCompletedList() {
    confirmRecalls(pendingIds, pendingRecallsUpTo);
    const QList<CoinNoteInfo> list = std::move(pendingRecords);
    pendingRecords = QList<CoinNoteInfo>();
    pendingIds = QSet<QString>();
    pendingNext = 0;
    if (dialog) {
        dialog->setMessageList(list);
        dialog->setListStale(false);
        listHandedToDialog = true;
    }
}

void CoinNoteMgr::startNextListJob() {
    if (listJobs.empty()) {
        sendListIfDue();
        return;
    }
    // The thread before has posted its result and ended, or is just ending.
    if (parseThread.joinable())
        parseThread.join();
    const quint64 ticket = ++parseTicket;
    const int code = listJobs.front().code;
    const QString data = listJobs.front().data;
    // An answer older than the list on screen is only logged, as it would have been when it came.
    const bool parse = !order.listIsStale(listJobs.front().serial);
    parseThread = std::thread([this, ticket, code, data, parse] {
        const QByteArray utf8 = data.toUtf8();
        // The hash first, for the answer's log record; posted to the manager, whose deletion joins this
        // thread first and then drops what it posted unread.
        const QByteArray digest = sha1(utf8);
        QMetaObject::invokeMethod(
            this, [this, ticket, digest] { listJobDigested(ticket, digest); }, Qt::QueuedConnection);
        auto parsed = std::make_shared<ParsedList>(parse ? parseListReply(code, utf8) : ParsedList());
        QMetaObject::invokeMethod(
            this, [this, ticket, parsed] { listJobParsed(ticket, parsed); }, Qt::QueuedConnection);
    });
}

void CoinNoteMgr::listJobDigested(quint64 ticket, const QByteArray& digest) {
    if (ticket != parseTicket || listJobs.empty())
        return;
    logListReply(listJobs.front().code, listJobs.front().data, digest);
}

void CoinNoteMgr::listJobParsed(quint64 ticket, const std::shared_ptr<ParsedList>& parsed) {
    if (ticket != parseTicket || listJobs.empty())
        return;
    // Logged and parsed: the text, megabytes for a long list, is not needed any more.
    listJobs.front().data = QString();
    const ListJob job = listJobs.front();
    if (order.listIsStale(job.serial) || !applyParsedList(job, *parsed)) {
        listJobs.pop_front();
        startNextListJob();
        return;
    }
    continueRecords();
}

void CoinNoteMgr::continueRecords() {
    if (!completeRecords(recordSliceNs)) {
        QTimer::singleShot(0, this, [this] { continueRecords(); });
        return;
    }
    showCompletedList();
    listJobs.pop_front();
    startNextListJob();
}

void CoinNoteMgr::fetchPictureIfNeeded(const QString& url, const QString& path) {
    // A refresh repeats the same pictures; a file that is there, came from this address and is recent is
    // shown as it is. A failed download leaves whatever picture the file already holds.
    const auto written = pictureSources.constFind(path);
    if (written != pictureSources.constEnd() && written.value() == url && pictureIsFresh(path))
        return;
    // Downloads of one address into one file in flight together share one transfer in the library.
    downloader->download(
        url, path,
        [this, url, path](int code, QString, int) {
            if (code == 0)
                pictureSources.insert(path, url);
        },
        downloadRetries, downloadTimeoutMs, downloadFlags);
}

void CoinNoteMgr::handleSwitchReply(quint64 serial, bool on, int code, const QString& data) {
    logReply(__LINE__, "CoinNoteMgr::onSetCoinNoteSwitchResult", code, data);
    QJsonObject reply;
    if (!readReply(code, data, reply)) {
        // Nothing is known of what the server did: the switch goes back to what it last reported, and the
        // server is asked at once what it has now.
        const AnswerOrder::SwitchVerdict verdict =
            order.switchAnswered(serial, on, AnswerOrder::SwitchAnswer::Unreadable);
        if (verdict.show) {
            if (dialog)
                dialog->showSwitchResult(false, verdict.on);
            showTip(tr("网络异常，请稍后重试"));
            getConfig();
        }
        return;
    }
    const bool ok = replySucceeded(reply);
    const AnswerOrder::SwitchVerdict verdict = order.switchAnswered(
        serial, on, ok ? AnswerOrder::SwitchAnswer::Accepted : AnswerOrder::SwitchAnswer::Refused);
    if (!ok) {
        const QString message = reply.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            showTip(message);
    }
    if (dialog) {
        // On success the toast names what this request asked for, which is what the switch then shows.
        if (verdict.show)
            dialog->showSwitchResult(verdict.accepted, verdict.on);
        askForList(ListCause::Switch);
    }
}

void CoinNoteMgr::onLiveMessage(QJsonValue message) {
    if (!message.isObject())
        return;
    const QJsonObject object = message.toObject();
    QJsonObject msgData;
    const QString command = parseLiveMessage(object, msgData);
    if (command == QLatin1String("onActivity"))
        return;
    if (command == QLatin1String("onRecallMsg")) {
        askForList(ListCause::Notification);
    } else if (command == QLatin1String("runCmdNotify")) {
        if (object.value(QStringLiteral("runCmd")).toString() == QLatin1String("sticky_paid_message"))
            askForList(ListCause::Notification);
    }
}

QString CoinNoteMgr::parseLiveMessage(const QJsonObject& message, QJsonObject& msgData) {
    const QString command = message.value(QStringLiteral("cmd")).toString();
    const QJsonValue data = message.value(QStringLiteral("msg_data"));
    if (data.isObject()) {
        msgData = data.toObject();
    } else if (data.isArray()) {
        const QJsonArray array = data.toArray();
        if (!array.isEmpty())
            msgData = array.first().toObject();
    }
    const QJsonValue ret = message.value(QStringLiteral("ret"));
    if (ret.isDouble()) {
        const int retValue = ret.toInt(0);
        if (retValue != 0)
            writeLog(__LINE__, kx::LoglevelWarning,
                     boundedRecord(QString(), command,
                                   QStringLiteral(" [command cut here: %1 characters in all]"),
                                   QStringLiteral(" ret :") + QString::number(retValue)));
    }
    return command;
}

void CoinNoteMgr::recallMessage(QString msgId) {
    AccountInfo* info = account();
    QJsonObject command;
    command.insert(QStringLiteral("cmd"), QStringLiteral("recallMsg"));
    command.insert(QStringLiteral("msgId"), msgId);
    command.insert(QStringLiteral("msgType"), 1);
    command.insert(QStringLiteral("accessToken"), info ? info->getAccessToken() : QString());
    // Compact form keeps the keys sorted, which is the order the room expects.
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact);
    if (plugin)
        plugin->sendLiveMessage(bytes);
    watchRecall(msgId);
}

void CoinNoteMgr::watchRecall(const QString& msgId) {
    // Each recall has a clock of its own; the room's word does not count, only a list without the message.
    const quint64 id = ++lastRecallId;
    recalls.append(Recall{msgId, id});
    CoinNoteClock::current().callAfter(recallConfirmMs, this, [this, id]() {
        for (int i = 0; i < recalls.size(); ++i) {
            if (recalls.at(i).id != id)
                continue;
            recalls.removeAt(i);
            // The row stays until a list without it; the list is asked for again.
            showTip(tr("删除失败，请稍后重试"));
            askForList(ListCause::Recall);
            return;
        }
    });
}

void CoinNoteMgr::confirmRecalls(const QSet<QString>& ids, quint64 upTo) {
    for (int i = recalls.size() - 1; i >= 0; --i) {
        if (recalls.at(i).id <= upTo && !ids.contains(recalls.at(i).msgId))
            recalls.removeAt(i);
    }
}

QString CoinNoteMgr::avatarFilePath(int userId) {
    if (avatarDir.isEmpty())
        chooseAvatarDir();
    // Called once per record of every list: plain concatenation, no pattern.
    return avatarDir + QString::number(userId) + QLatin1String(".png");
}
