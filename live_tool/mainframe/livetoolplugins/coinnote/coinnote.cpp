#include "coinnote.h"

#include "coinnotemgr.h"
#include "commonparam.h"
#include "livetooleventparamcommon.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>

#include <functional>

namespace {
// Live-room messages reach the plugin under this event; recall commands go back to the host under the other.
constexpr int liveRoomMessageEvent = 15000;
constexpr int liveCommandEvent = 15002;
constexpr int windowClosedSignal = 1;
} // namespace

CoinNote::CoinNote() = default;

CoinNote::~CoinNote() {
    // The manager goes before the registry and the hub, which the base classes still hold.
    delete mgr;
    mgr = nullptr;
}

bool CoinNote::init(const PluginInitParam& param) {
    if (mgr)
        return false;
    mgr = new CoinNoteMgr(this, nullptr);
    if (std::shared_ptr<ILiveEventHub> liveHub = eventHub())
        liveHub->bindEvent(liveRoomMessageEvent, liveEventCallback(), 0, QString());
    mgr->initDialog(param.parentWidget);
    return true;
}

bool CoinNote::uninit() {
    // The hub finds the subscription by the callable's type, so this must be built as init built it.
    if (std::shared_ptr<ILiveEventHub> liveHub = eventHub())
        liveHub->unbindEvent(liveRoomMessageEvent, liveEventCallback(), 0, QString());
    return true;
}

bool CoinNote::showWindow(QString) {
    if (mgr)
        mgr->showDialog();
    return true;
}

bool CoinNote::closeWindow() {
    if (mgr)
        mgr->closeDialog();
    return true;
}

bool CoinNote::getPluginInfo(QJsonObject& info) {
    info.insert(QStringLiteral("name"), QObject::tr("付费留言"));
    info.insert(QStringLiteral("needLogin"), true);
    info.insert(QStringLiteral("needBroadcast"), false);
    info.insert(QStringLiteral("noLoginTip"), QString());
    info.insert(QStringLiteral("noBroadcastTip"), QString());
    return true;
}

void CoinNote::onLiveEvent(int kind, LiveToolReplyEventType, std::shared_ptr<LiveToolEventParamBase> param) {
    if (!mgr || kind != 0)
        return;
    const std::shared_ptr<LiveToolEventParamCommon> common =
        std::dynamic_pointer_cast<LiveToolEventParamCommon>(param);
    if (!common)
        return;
    const QString text = common->json.value(QStringLiteral("msg")).toString();
    // A parse error leaves an empty object, which the manager ignores like any message without a command.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    mgr->onLiveMessage(QJsonValue(document.object()));
}

void CoinNote::notifyWindowClosed() {
    emitSignal(windowClosedSignal, std::make_shared<CommonParam>(), QString());
}

bool CoinNote::sendLiveMessage(QByteArray bytes) {
    const std::shared_ptr<ILiveEventHub> liveHub = eventHub();
    if (!liveHub)
        return false;
    const std::shared_ptr<LiveToolEventParamCommon> record = std::make_shared<LiveToolEventParamCommon>();
    record->json.insert(QStringLiteral("msg"), QString::fromUtf8(bytes));
    liveHub->fireEvent(0, liveCommandEvent, record, 2);
    return true;
}

LiveEventCallback CoinNote::liveEventCallback() {
    using namespace std::placeholders;
    return std::bind(&CoinNote::onLiveEvent, this, _1, _2, _3);
}
