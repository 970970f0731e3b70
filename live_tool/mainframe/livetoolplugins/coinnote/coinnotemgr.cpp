#include "coinnotemgr.h"

#include "avatarfolder.h"
#include "coinnote.h"
#include "coinnotedlg.h"
#include "kxtooltip.h"
#include "netrove.h"
#include "serverreply.h"
#include "showntext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include <functional>

using namespace std::placeholders;
using Zentrin::Netrove::AccountInfo;
using Zentrin::Netrove::HttpDownloader;
using Zentrin::Netrove::HttpRequester;

namespace {

// The fixed values the HTTP library expects in its unnamed positions.
constexpr int requestMethod = 7;
constexpr int requestRetries = 1;
constexpr int requestTimeoutMs = 3000;

constexpr int tipMsec = 3000;

// Asked anew every time: the host may sign in another user while the module is loaded.
AccountInfo* account() {
    return static_cast<AccountInfo*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindAccountInfo));
}

QString currentUserId() {
    AccountInfo* info = account();
    return info ? info->getUserId() : QString();
}

} // namespace

QString tempDataDir() {
    return AvatarFolder::tempDataDir();
}

CoinNoteMgr::CoinNoteMgr(CoinNote* plugin, QObject* parent)
    : QObject(parent)
    , plugin(plugin)
    , downloader(static_cast<HttpDownloader*>(
          Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindDownloader)))
    , requester(static_cast<HttpRequester*>(
          Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindRequester))) {}

CoinNoteMgr::~CoinNoteMgr() {
    // Deleting the HTTP objects ends their pending callbacks, which hold a plain pointer to this manager. A
    // parse still running is waited for, and its result dropped, when the list pipeline goes after this.
    delete dialog.data();
    dialog = nullptr;
    delete downloader;
    downloader = nullptr;
    delete requester;
    requester = nullptr;
}

ListPipeline::Hooks CoinNoteMgr::pipelineHooks() {
    ListPipeline::Hooks hooks;
    hooks.isStale = [this](quint64 serial) { return order.listIsStale(serial); };
    hooks.log = [this](int code, const QString& data, const QByteArray& digest) {
        replyLog.logListReply(code, data, digest);
    };
    hooks.take = [this](const ListJob& job, ParsedList& parsed) { return takeList(job, parsed); };
    hooks.complete = [this](CoinNoteInfo& info) { completeRecord(info); };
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
    order.openingStarted();
    getConfig();
    if (dialog) {
        dialog->showLoadState(CoinNoteDlg::LoadState::Loading);
        dialog->showSwitchKnown();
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
    showToolTip(ShownText::toastText(text), tipMsec);
}

QString CoinNoteMgr::networkErrorText() {
    return tr("网络异常，请稍后重试");
}

void CoinNoteMgr::showNetworkTip() {
    if (networkTipShown)
        return;
    networkTipShown = true;
    showTip(networkErrorText());
}

void CoinNoteMgr::getConfig() {
    ReplyLog::logCall(__LINE__, "CoinNoteMgr::getConfig");
    QVariantMap params;
    params.insert(QStringLiteral("host_id"), currentUserId());
    const quint64 serial = order.configSent();
    requester->request(requestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/getConfig"), params,
                       std::bind(&CoinNoteMgr::handleConfigReply, this, serial, _1, _2), requestRetries,
                       requestTimeoutMs);
}

void CoinNoteMgr::getAllCoinNote() {
    ReplyLog::logCall(__LINE__, "CoinNoteMgr::getAllCoinNote");
    QVariantMap params;
    // The streamer's own id is the room's id; text that is not a decimal number gives 0.
    params.insert(QStringLiteral("room_id"), currentUserId().toInt(nullptr, 10));
    const quint64 serial = order.listSent();
    listRequests.sent(serial);
    requester->request(requestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage"), params,
                       std::bind(&CoinNoteMgr::handleListReply, this, serial, _1, _2), requestRetries,
                       requestTimeoutMs);
}

void CoinNoteMgr::setCoinNoteSwitch(bool on) {
    ReplyLog::logCall(__LINE__, "CoinNoteMgr::setCoinNoteSwitch");
    QVariantMap params;
    params.insert(QStringLiteral("switch"), on ? 1 : 0);
    const quint64 serial = order.switchSent(on);
    // The switch is the streamer's own click: the one request the HTTP library sends ahead of the automatic
    // ones, never behind them.
    requester->request(requestMethod | Zentrin::Netrove::RequestByStreamer,
                       QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch"), params,
                       std::bind(&CoinNoteMgr::handleSwitchReply, this, serial, on, _1, _2), requestRetries,
                       requestTimeoutMs);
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
    // Logged, and no more: no list request, toast or switch from an opening the streamer has left.
    if (!order.isLatestConfig(serial))
        return;
    QJsonObject reply;
    const bool read = ServerReply::read(code, data, reply);
    if (!read || !ServerReply::succeeded(reply)) {
        configFailed(read, reply, order.configAnswerCame(false));
        return;
    }
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const int switchValue = body.value(QStringLiteral("switch")).toInt(0);
    if (order.configAnswered(serial, switchValue == 1) && dialog)
        dialog->setSwitchChecked(switchValue == 1);
    order.configAnswerCame(true);
    if (dialog)
        dialog->showSwitchKnown();
    // With the feature off the list is not asked for, and the dialog keeps the rows it had.
    if (switchValue == 1)
        listRequests.ask(ListRequests::Cause::Opening);
    else if (dialog)
        dialog->showLoadState(CoinNoteDlg::LoadState::FeatureOff);
}

void CoinNoteMgr::configFailed(bool read, const QJsonObject& reply, bool madeKnown) {
    if (!read) {
        showNetworkTip();
    } else {
        const QString message = reply.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            showTip(message);
    }
    if (dialog) {
        dialog->showLoadState(CoinNoteDlg::LoadState::Failed);
        if (madeKnown)
            dialog->showSwitchKnown();
    }
}

void CoinNoteMgr::retryList() {
    listRequests.ask(ListRequests::Cause::Retry);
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
        return false;
    }
    order.listShown(job.serial);
    if (!parsed.list.isEmpty())
        avatars.chooseFolder();
    return true;
}

void CoinNoteMgr::completeRecord(CoinNoteInfo& info) {
    info.avatarPath = avatars.filePath(info.userId);
    avatars.fetchIfNeeded(info.userImg, info.avatarPath);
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
    if (!ok) {
        const QString message = reply.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            showTip(message);
    }
    if (dialog) {
        // On success the toast names what this request asked for, which is what the switch then shows.
        if (verdict.show)
            dialog->showSwitchResult(verdict.accepted, verdict.on);
        listRequests.ask(ListRequests::Cause::Switch);
    }
}

// Nothing is known of what the server did: the switch goes back to what it last reported, and the server is
// asked at once what it has now.
void CoinNoteMgr::switchUnreadable(quint64 serial, bool on) {
    const AnswerOrder::SwitchVerdict verdict =
        order.switchAnswered(serial, on, AnswerOrder::SwitchAnswer::Unreadable);
    if (!verdict.show)
        return;
    if (dialog)
        dialog->showSwitchResult(false, verdict.on);
    showTip(networkErrorText());
    getConfig();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the plugin object's call, a value by contract.
void CoinNoteMgr::onLiveMessage(QJsonValue message) {
    if (!message.isObject())
        return;
    const QJsonObject object = message.toObject();
    QJsonObject msgData;
    const QString command = parseLiveMessage(object, msgData);
    if (command == QLatin1String("onActivity"))
        return;
    if (command == QLatin1String("onRecallMsg")) {
        listRequests.ask(ListRequests::Cause::Notification);
    } else if (command == QLatin1String("runCmdNotify")) {
        if (object.value(QStringLiteral("runCmd")).toString() == QLatin1String("sticky_paid_message"))
            listRequests.ask(ListRequests::Cause::Notification);
    }
}

QString CoinNoteMgr::parseLiveMessage(const QJsonObject& message, QJsonObject& msgData) {
    QString command = message.value(QStringLiteral("cmd")).toString();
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
            ReplyLog::logRefusedCommand(__LINE__, command, retValue);
    }
    return command;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the dialog's call, a value by contract.
void CoinNoteMgr::recallMessage(QString msgId) {
    AccountInfo* info = account();
    if (plugin)
        plugin->sendLiveMessage(RecallWatch::command(msgId, info ? info->getAccessToken() : QString()));
    recalls.watch(msgId);
}

void CoinNoteMgr::recallUnconfirmed() {
    // The row stays until a list without it; the list is asked for again.
    showTip(tr("删除失败，请稍后重试"));
    listRequests.ask(ListRequests::Cause::Recall);
}

QString CoinNoteMgr::avatarFilePath(int userId) {
    return avatars.filePath(userId);
}
