#include "coinnote.h"

#include "coinnotemgr.h"
#include "commonparam.h"
#include "livetooleventparamcommon.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QObject>
#include <QTranslator>

#include <functional>

namespace {
// Live-room messages reach the plugin under this event; recall commands go back to the host under the other.
constexpr int liveRoomMessageEvent = 15000;
constexpr int liveCommandEvent = 15002;
constexpr int windowClosedSignal = 1;
// Compiled from translations/coinnote_en.ts into the module's resources.
const char* const englishTranslation = ":/coinnote/i18n/coinnote_en.qm";
} // namespace

CoinNote::CoinNote() = default;

CoinNote::~CoinNote() {
    // The manager goes before the registry and the hub, which the base classes still hold.
    delete mgr;
    mgr = nullptr;
    // Only after the windows are gone: nothing of ours asks for a text any more. Without an application
    // object there is nothing to remove it from.
    if (translatorInstalled && QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator.get());
    translatorInstalled = false;
}

QTranslator* CoinNote::hostLanguageTranslator() {
    if (!translatorChosen) {
        translatorChosen = true;
        // QLocale() is the host's choice (QLocale::setDefault), else the system's. Chinese is the source;
        // any language without a translation of its own stays Chinese.
        if (QLocale().language() == QLocale::English) {
            auto english = std::make_unique<QTranslator>();
            if (english->load(QString::fromLatin1(englishTranslation)))
                translator = std::move(english);
        }
    }
    return translator.get();
}

bool CoinNote::init(const PluginInitParam& param) {
    if (mgr)
        return false;
    // Before anything is built: the forms take their texts as they are set up. Kept until the plugin
    // object goes, since the window and its toasts outlive uninit.
    if (QTranslator* language = hostLanguageTranslator()) {
        translatorInstalled = QCoreApplication::installTranslator(language);
    }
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
    // Named in the host's language from the start: the host may ask before init.
    QString name = QObject::tr("付费留言");
    if (QTranslator* language = hostLanguageTranslator()) {
        const QString translated = language->translate("QObject", "付费留言");
        if (!translated.isEmpty())
            name = translated;
    }
    info.insert(QStringLiteral("name"), name);
    info.insert(QStringLiteral("needLogin"), true);
    info.insert(QStringLiteral("needBroadcast"), false);
    info.insert(QStringLiteral("noLoginTip"), QString());
    info.insert(QStringLiteral("noBroadcastTip"), QString());
    return true;
}

void CoinNote::onLiveEvent(int kind, LiveToolReplyEventType,
                           const std::shared_ptr<LiveToolEventParamBase>& param) {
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

bool CoinNote::sendLiveMessage(const QByteArray& bytes) {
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
