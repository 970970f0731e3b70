#include "coinnotemgr.h"

#include "coinnote.h"
#include "coinnotedlg.h"
#include "kxlog2.h"
#include "kxtooltip.h"
#include "netrove.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QStandardPaths>
#include <QVariantMap>

#include <functional>

using namespace std::placeholders;
using Zentrin::Netrove::AccountInfo;
using Zentrin::Netrove::HttpDownloader;
using Zentrin::Netrove::HttpRequester;

namespace {

// Log readers match records by this path, so it must not follow the build folder as __FILE__ would.
const char* const SourcePath = "live_tool/mainframe/livetoolplugins/coinnote/coinnotemgr.cpp";

// The fixed values the HTTP library expects in its unnamed positions.
constexpr int RequestMethod = 7;
constexpr int RequestRetries = 1;
constexpr int RequestTimeoutMs = 3000;
constexpr int DownloadRetries = 1;
constexpr int DownloadTimeoutMs = 6000;
constexpr int DownloadFlags = 0;

constexpr int TipMsec = 3000;

void writeLog(int line, int level, const QString& text) {
    kx::LogMessage(SourcePath, line, level, "").stream() << text.toUtf8().constData();
}

void logCall(int line, const char* method) {
    writeLog(line, kx::LoglevelInfo, QStringLiteral("function call: %1").arg(QLatin1String(method)));
}

void logReply(int line, const char* handler, int code, const QString& data) {
    // One multi-arg pass, so that a "%1" inside the server's data is never taken as a placeholder.
    writeLog(
        line, kx::LoglevelInfo,
        QStringLiteral("[%1] code: %2, Data: %3").arg(QLatin1String(handler), QString::number(code), data));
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
bool readReply(int code, const QString& data, QJsonObject& reply) {
    if (code != 0)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    reply = document.object();
    return true;
}

// Only the JSON number 0 counts; "0" as a string is a refusal like any other value.
bool replySucceeded(const QJsonObject& reply) {
    const QJsonValue code = reply.value(QStringLiteral("code"));
    return code.isDouble() && code.toDouble() == 0;
}

} // namespace

QString tempDataDir() {
    static QString dir;
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/") +
              QStringLiteral("ZentrinTool");
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        if (!QDir(dir).exists())
            QDir().mkdir(dir);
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
    getConfig();
    if (dialog)
        dialog->show();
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
    showToolTip(text, TipMsec);
}

void CoinNoteMgr::getConfig() {
    logCall(__LINE__, "CoinNoteMgr::getConfig");
    QVariantMap params;
    params.insert(QStringLiteral("host_id"), currentUserId());
    requester->request(RequestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/getConfig"), params,
                       std::bind(&CoinNoteMgr::onGetConfigResult, this, _1, _2, _3), RequestRetries,
                       RequestTimeoutMs);
}

void CoinNoteMgr::getAllCoinNote() {
    logCall(__LINE__, "CoinNoteMgr::getAllCoinNote");
    QVariantMap params;
    // The streamer's own id is the room's id; text that is not a decimal number gives 0.
    params.insert(QStringLiteral("room_id"), currentUserId().toInt(nullptr, 10));
    requester->request(RequestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage"), params,
                       std::bind(&CoinNoteMgr::onGetAllCoinNoteResult, this, _1, _2, _3), RequestRetries,
                       RequestTimeoutMs);
}

void CoinNoteMgr::setCoinNoteSwitch(bool on) {
    logCall(__LINE__, "CoinNoteMgr::setCoinNoteSwitch");
    QVariantMap params;
    params.insert(QStringLiteral("switch"), on ? 1 : 0);
    requester->request(RequestMethod, QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch"), params,
                       std::bind(&CoinNoteMgr::onSetCoinNoteSwitchResult, this, _1, _2, _3), RequestRetries,
                       RequestTimeoutMs);
}

void CoinNoteMgr::onGetConfigResult(int code, QString data, int) {
    logReply(__LINE__, "CoinNoteMgr::onGetConfigResult", code, data);
    QJsonObject reply;
    if (!readReply(code, data, reply))
        return;
    if (!replySucceeded(reply)) {
        const QString message = CoinNoteInfo::textOf(reply.value(QStringLiteral("message")));
        if (!message.isEmpty())
            showTip(message);
        return;
    }
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const int switchValue = CoinNoteInfo::wholeNumberOf(body.value(QStringLiteral("switch")));
    if (dialog)
        dialog->setSwitchChecked(switchValue == 1);
    // With the feature off the list is not asked for, and the dialog keeps the rows it had.
    if (switchValue == 1)
        getAllCoinNote();
}

void CoinNoteMgr::onGetAllCoinNoteResult(int code, QString data, int) {
    logReply(__LINE__, "CoinNoteMgr::onGetAllCoinNoteResult", code, data);
    QJsonObject reply;
    if (!readReply(code, data, reply) || !replySucceeded(reply))
        return;
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const QJsonArray entries = body.value(QStringLiteral("message_list")).toArray();
    QList<CoinNoteInfo> list;
    for (int i = 0; i < entries.size(); ++i) {
        CoinNoteInfo info = CoinNoteInfo::fromJson(entries.at(i));
        info.avatarPath = avatarFilePath(info.userId);
        // Fetched again at every refresh; a failed download leaves whatever picture the file already holds.
        downloader->download(
            info.userImg, info.avatarPath, [](int, QString, int) {}, DownloadRetries, DownloadTimeoutMs,
            DownloadFlags);
        list.append(info);
    }
    if (dialog)
        dialog->setMessageList(list);
}

void CoinNoteMgr::onSetCoinNoteSwitchResult(int code, QString data, int) {
    logReply(__LINE__, "CoinNoteMgr::onSetCoinNoteSwitchResult", code, data);
    QJsonObject reply;
    if (!readReply(code, data, reply))
        return;
    const bool ok = replySucceeded(reply);
    if (!ok) {
        const QString message = CoinNoteInfo::textOf(reply.value(QStringLiteral("message")));
        if (!message.isEmpty())
            showTip(message);
    }
    if (dialog) {
        dialog->showSwitchResult(ok);
        getAllCoinNote();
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
        getAllCoinNote();
    } else if (command == QLatin1String("runCmdNotify")) {
        if (CoinNoteInfo::textOf(object.value(QStringLiteral("runCmd"))) ==
            QLatin1String("sticky_paid_message"))
            getAllCoinNote();
    }
}

QString CoinNoteMgr::parseLiveMessage(const QJsonObject& message, QJsonObject& msgData) {
    const QString command = CoinNoteInfo::textOf(message.value(QStringLiteral("cmd")));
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
        const int retValue = CoinNoteInfo::wholeNumberOf(ret);
        if (retValue != 0)
            writeLog(__LINE__, kx::LoglevelWarning,
                     command + QStringLiteral(" ret :") + QString::number(retValue));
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
}

QString CoinNoteMgr::avatarFilePath(int userId) {
    static QString dir;
    if (dir.isEmpty()) {
        dir = tempDataDir();
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        dir += QStringLiteral("lotterData/");
        if (!QDir(dir).exists())
            QDir().mkdir(dir);
    }
    return dir + QStringLiteral("%1.png").arg(userId);
}

CoinNoteDlg* CoinNoteMgr::dlg() const {
    return dialog.data();
}
