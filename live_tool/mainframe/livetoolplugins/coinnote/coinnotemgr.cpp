#include "coinnotemgr.h"

#include "coinnote.h"
#include "coinnotedlg.h"
#include "hostaccount.h"
#include "kxtooltip.h"
#include "livemessage.h"
#include "netrove.h"
#include "serverreply.h"
#include "showntext.h"

#include <QJsonDocument>
#include <QVariantMap>

#include <functional>
#include <utility>

using namespace std::placeholders;
using Zentrin::Netrove::HttpDownloader;
using Zentrin::Netrove::HttpRequester;

namespace {

// Every request with the fixed values the HTTP library expects in its unnamed positions: 7, 1, 3000.
void post(HttpRequester* requester, const QString& path, const QVariantMap& params,
          Zentrin::Netrove::HttpCallback callback) {
    requester->request(7, path, params, std::move(callback), 1, 3000);
}

constexpr int tipMsec = 3000;

HttpRequester* newRequester() {
    return static_cast<HttpRequester*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindRequester));
}

} // namespace

CoinNoteMgr::CoinNoteMgr(CoinNote* plugin, QObject* parent)
    : QObject(parent)
    , plugin(plugin)
    , downloader(static_cast<HttpDownloader*>(
          Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindDownloader)))
    , requester(newRequester())
    , streamerRequester(newRequester()) {}

CoinNoteMgr::~CoinNoteMgr() {
    // Deleting the HTTP objects ends their pending callbacks, which hold a plain pointer to this manager. A
    // parse still running is waited for, and its result dropped, when the list pipeline goes after this.
    // The pictures not asked yet are dropped first, so the dialog's list is the last holder of its records.
    pictures.stop();
    delete dialog.data();
    dialog = nullptr;
    delete std::exchange(downloader, nullptr);
    delete std::exchange(requester, nullptr);
    delete std::exchange(streamerRequester, nullptr);
}

ListPipeline::Hooks CoinNoteMgr::pipelineHooks() {
    ListPipeline::Hooks hooks;
    hooks.isStale = [this](quint64 serial) { return order.listIsStale(serial); };
    hooks.log = [this](int code, const QString& data, const QByteArray& digest) {
        replyLog.logListReply(code, data, digest);
    };
    hooks.take = [this](const ListJob& job, ParsedList& parsed) { return takeList(job, parsed); };
    hooks.complete = [this](CoinNoteInfo& info) { info.avatarPath = avatars.filePath(info.userId); };
    hooks.pictureFolder = [this] { return avatars.currentFolder(); };
    hooks.fetch = [this](const QList<CoinNoteInfo>& list, bool withinCall) {
        pictures.start(list, withinCall);
    };
    hooks.collectsIds = [this](quint64 upTo) { return recalls.waitsUpTo(upTo); };
    hooks.show = [this](const QList<CoinNoteInfo>& list, const QSet<QString>& ids, quint64 upTo) {
        showList(list, ids, upTo);
    };
    hooks.idle = [this] { listRequests.sendIfDue(); };
    return hooks;
}

void CoinNoteMgr::initDialog(QWidget* parent) {
    parentWidget = parent;
    dialog = new CoinNoteDlg(this, parent);
}

void CoinNoteMgr::showDialog() {
    networkTipShown = false;
    // What the switch showed may have changed on the server since: unknown until this opening's answer.
    order.openingStarted();
    configRetry.readNow();
    if (dialog) {
        dialog->showLoadState(CoinNoteDlg::LoadState::Loading);
        dialog->showSwitchKnown();
        dialog->show();
    }
}

void CoinNoteMgr::closeDialog() {
    if (dialog)
        dialog->hide();
    onDialogClosed();
}

void CoinNoteMgr::onDialogClosed() {
    if (dialog && dialog->isVisible())
        return;
    // Nobody sees the switch until the next opening, which reads the configuration anew.
    configRetry.stop();
    if (plugin)
        plugin->notifyWindowClosed();
}

void CoinNoteMgr::showTip(const QString& text) {
    // Most toasts carry a server's message, as long as the server made it; the log has it whole (capped).
    showToolTip(ShownText::toastText(ShownText::toast(text)), tipMsec);
}

// A refusal's own words, when the server gave any.
void CoinNoteMgr::showServerMessage(const QJsonObject& reply) {
    const QString message = reply.value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        showTip(message);
}

QString CoinNoteMgr::networkErrorText() {
    return tr("网络异常，请稍后重试");
}

// Once an opening.
void CoinNoteMgr::showNetworkTip() {
    if (!std::exchange(networkTipShown, true))
        showTip(networkErrorText());
}

void CoinNoteMgr::getConfig() {
    ReplyLog::logCall(__LINE__, "CoinNoteMgr::getConfig");
    QVariantMap params;
    params.insert(QStringLiteral("host_id"), HostAccount::userId());
    const quint64 serial = order.configSent();
    post(requester, QStringLiteral("/quenzo/gappserv/paidMessage/getConfig"), params,
         std::bind(&CoinNoteMgr::handleConfigReply, this, serial, _1, _2));
}

void CoinNoteMgr::getAllCoinNote() {
    ReplyLog::logCall(__LINE__, "CoinNoteMgr::getAllCoinNote");
    QVariantMap params;
    // The streamer's own id is the room's id; text that is not a decimal number gives 0.
    params.insert(QStringLiteral("room_id"), HostAccount::userId().toInt(nullptr, 10));
    const quint64 serial = order.listSent();
    listRequests.sent(serial);
    post(requester, QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage"), params,
         std::bind(&CoinNoteMgr::handleListReply, this, serial, _1, _2));
}

void CoinNoteMgr::setCoinNoteSwitch(bool on) {
    ReplyLog::logCall(__LINE__, "CoinNoteMgr::setCoinNoteSwitch");
    QVariantMap params;
    params.insert(QStringLiteral("switch"), on ? 1 : 0);
    const quint64 serial = order.switchSent(on);
    // The streamer's own click: never behind the automatic requests.
    post(streamerRequester, QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch"), params,
         std::bind(&CoinNoteMgr::handleSwitchReply, this, serial, on, _1, _2));
}

// Called directly, a handler takes the answer as the one to the latest request of its kind.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature the HTTP callbacks are bound to.
void CoinNoteMgr::onGetConfigResult(int code, QString data, int) {
    handleConfigReply(order.latestConfig(), code, data);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature the HTTP callbacks are bound to.
void CoinNoteMgr::onGetAllCoinNoteResult(int code, QString data, int) {
    handleListReply(order.latestList(), code, data);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature the HTTP callbacks are bound to.
void CoinNoteMgr::onSetCoinNoteSwitchResult(int code, QString data, int) {
    handleSwitchReply(order.latestSwitch(), order.latestSwitchOn(), code, data);
}

void CoinNoteMgr::handleConfigReply(quint64 serial, int code, const QString& data) {
    ReplyLog::logReply(__LINE__, "CoinNoteMgr::onGetConfigResult", code, data);
    // Logged, and no more: no list request, toast or switch from an opening the streamer has left, nor
    // from a read asked again since.
    if (!order.isLatestConfig(serial))
        return;
    QJsonObject reply;
    const bool read = ServerReply::read(code, data, reply);
    if (read && ServerReply::succeeded(reply)) {
        configAnswered(serial, reply);
        return;
    }
    // An unknown switch is read again while the window shows it; the streamer hears of the reads that went
    // out at once, not of each retry.
    if (!dialog || !dialog->isVisible())
        configRetry.stop();
    const bool retried = !order.switchShownKnown() && configRetry.readFailed();
    configFailed(read, reply, !retried);
}

void CoinNoteMgr::configAnswered(quint64 serial, const QJsonObject& reply) {
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const int switchValue = body.value(QStringLiteral("switch")).toInt(0);
    const bool moved = order.configAnswered(serial, switchValue == 1);
    order.configAnswerCame();
    configRetry.stop();
    if (dialog) {
        dialog->showSwitchKnown();
        if (moved)
            dialog->setSwitchChecked(switchValue == 1);
    }
    // With the feature off the list is not asked for, and the dialog keeps the rows it had.
    if (switchValue == 1)
        listRequests.ask(ListRequests::Cause::Opening);
    else if (dialog)
        dialog->showLoadState(CoinNoteDlg::LoadState::FeatureOff);
}

void CoinNoteMgr::configFailed(bool read, const QJsonObject& reply, bool told) {
    if (told && !read) {
        showNetworkTip();
    } else if (told) {
        showServerMessage(reply);
    }
    if (dialog)
        dialog->showLoadState(CoinNoteDlg::LoadState::Failed);
}

void CoinNoteMgr::retryList() {
    listRequests.ask(ListRequests::Cause::Retry);
}

void CoinNoteMgr::readSwitchStateAgain() {
    configRetry.readNow();
}

void CoinNoteMgr::handleListReply(quint64 serial, int code, const QString& data) {
    listPipeline.handle(
        ListJob{serial, code, data, listRequests.askedByStreamer(serial), recalls.lastSent()});
    listRequests.answered(serial);
}

bool CoinNoteMgr::takeList(const ListJob& job, const ParsedList& parsed) {
    if (!parsed.succeeded) {
        // What the streamer asked for is answered every time; automatic refreshes say so once an opening.
        if (job.byStreamer) {
            showTip(parsed.message.isEmpty() ? networkErrorText() : parsed.message);
        } else if (!parsed.read) {
            showNetworkTip();
        }
        if (dialog) {
            dialog->showLoadState(CoinNoteDlg::LoadState::Failed);
            if (listHandedToDialog)
                dialog->setListStale(true);
        }
        recalls.listFailed();
        return false;
    }
    order.listShown(job.serial);
    if (!parsed.list.isEmpty())
        avatars.chooseFolder();
    return true;
}

void CoinNoteMgr::showList(const QList<CoinNoteInfo>& list, const QSet<QString>& ids, quint64 recallsUpTo) {
    recalls.confirm(ids, recallsUpTo);
    if (dialog) {
        dialog->setMessageList(list);
        dialog->setListStale(false);
        listHandedToDialog = true;
    }
}

void CoinNoteMgr::handleSwitchReply(quint64 serial, bool on, int code, const QString& data) {
    ReplyLog::logReply(__LINE__, "CoinNoteMgr::onSetCoinNoteSwitchResult", code, data);
    QJsonObject reply;
    if (!ServerReply::read(code, data, reply)) {
        switchUnreadable(serial, on);
        return;
    }
    const bool ok = ServerReply::succeeded(reply);
    const AnswerOrder::SwitchVerdict verdict = order.switchAnswered(
        serial, on, ok ? AnswerOrder::SwitchAnswer::Accepted : AnswerOrder::SwitchAnswer::Refused);
    if (!ok)
        showServerMessage(reply);
    if (dialog) {
        // On success the toast names what this request asked for, which is what the switch then shows.
        if (verdict.show)
            dialog->showSwitchResult(verdict.accepted, verdict.on);
        listRequests.ask(ListRequests::Cause::Switch);
    }
}

// Nothing is known of what the server did: the switch says so until the server, asked at once and then
// again, tells what it has now.
void CoinNoteMgr::switchUnreadable(quint64 serial, bool on) {
    order.switchAnswered(serial, on, AnswerOrder::SwitchAnswer::Unreadable);
    order.switchOutcomeLost();
    if (dialog)
        dialog->showSwitchKnown();
    showTip(networkErrorText());
    configRetry.readNow();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the plugin object's call, a value by contract.
void CoinNoteMgr::onLiveMessage(QJsonValue message) {
    if (!message.isObject())
        return;
    const QJsonObject object = message.toObject();
    QJsonObject msgData;
    if (LiveMessage::bringsNewList(object, parseLiveMessage(object, msgData)))
        listRequests.ask(ListRequests::Cause::Notification);
}

QString CoinNoteMgr::parseLiveMessage(const QJsonObject& message, QJsonObject& msgData) {
    int ret = 0;
    QString command = LiveMessage::parse(message, msgData, ret);
    if (ret != 0)
        ReplyLog::logRefusedCommand(__LINE__, command, ret);
    return command;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the dialog's call, a value by contract.
void CoinNoteMgr::recallMessage(QString msgId) {
    if (plugin)
        plugin->sendLiveMessage(RecallWatch::command(msgId, HostAccount::accessToken()));
    recalls.watch(msgId);
    if (dialog)
        dialog->setRecallPending(msgId, true);
}

RecallWatch::Hooks CoinNoteMgr::recallHooks() {
    RecallWatch::Hooks hooks;
    hooks.told = [this](const QString& msgId, RecallWatch::Outcome outcome) { recallTold(msgId, outcome); };
    hooks.needList = [this] { listRequests.ask(ListRequests::Cause::Recall); };
    return hooks;
}

void CoinNoteMgr::recallTold(const QString& msgId, RecallWatch::Outcome outcome) {
    if (outcome == RecallWatch::Outcome::Failed)
        showTip(tr("删除失败，请稍后重试"));
    else if (outcome == RecallWatch::Outcome::Unknown)
        showTip(tr("无法确认删除结果，请稍后查看"));
    // A done recall's row goes with the list that decided it; a failed one may be deleted again.
    if (dialog)
        dialog->setRecallPending(msgId, recalls.watches(msgId));
}

QString CoinNoteMgr::avatarFilePath(int userId) {
    return avatars.filePath(userId);
}
