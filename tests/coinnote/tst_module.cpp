// The built module as a host sees it: loaded at run time, reached only through its exported factory and the
// host interfaces, with records the host made itself.
#include "commonparam.h"
#include "iliveeventhub.h"
#include "ipluginitem.h"
#include "livetooleventparamcommon.h"
#include "logcapture.h"
#include "loopbackserver.h"
#include "privateenvironment.h"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLibrary>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

namespace {

using Factory = std::shared_ptr<ILiveToolObject> (*)();

// The host's side of the hub: keeps the one subscription a plugin makes, and what it fires.
class HostHub : public ILiveEventHub {
public:
    QString hubName() const override { return QStringLiteral("test host"); }
    bool bindEvent(int eventId, LiveEventCallback callback, uint32_t, QString) override {
        if (eventId == 15000)
            bound = std::move(callback);
        ++bindCalls;
        return true;
    }
    bool unbindEvent(int eventId, LiveEventCallback callback, uint32_t, QString) override {
        if (eventId == 15000 && bound && callback.target_type() == bound.target_type())
            bound = nullptr;
        ++unbindCalls;
        return true;
    }
    bool fireEvent(int, int eventId, std::shared_ptr<LiveToolEventParamBase> param, int) override {
        fired.append({eventId, param});
        return true;
    }

    void deliver(const QByteArray& message) {
        auto record = std::make_shared<LiveToolEventParamCommon>();
        record->json.insert(QStringLiteral("msg"), QString::fromUtf8(message));
        bound(0, LiveToolReplyNotify, record);
    }

    LiveEventCallback bound;
    int bindCalls = 0;
    int unbindCalls = 0;
    QList<QPair<int, std::shared_ptr<LiveToolEventParamBase>>> fired;
};

// What a host keeps per plugin: its object, its hub, the window it parents the dialog to.
struct HostedPlugin {
    std::shared_ptr<HostHub> hub = std::make_shared<HostHub>();
    QWidget window;
    std::shared_ptr<IPluginItem> item;
    int closedSignals = 0;
};

// Answers every request with the same refusal, so that the module shows the refusal's text in its toast.
void refuseEverything(httplib::Server& http, LoopbackServer&) {
    const auto refuse = [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"code":3,"message":"refused by the test server"})", "application/json");
    };
    http.Post(".*", refuse);
    http.Get(".*", refuse);
}

QWidget* visibleToast(const QString& text) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->isVisible() && label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class tst_Module : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exportsTheFactoryUnderBothNamesOnly();
    void twoInstancesRunIndependentlyThroughTheHostCalls();
    // Last: it unloads the module.
    void toastKeepsWorkingAfterTheHostUnloadsTheModule();
    void cleanupTestCase();

private:
    QLibrary library{QStringLiteral(COINNOTE_MODULE_PATH)};
    Factory factory = nullptr;
    std::unique_ptr<LogCapture> log;
};

void tst_Module::initTestCase() {
    // Nothing listens there, so the module's requests fail at once and harmlessly; and no account of the
    // developer's own environment may reach a server.
    PrivateEnvironment::clearNetroveOverrides();
    qputenv("NETROVE_BASE_URL", "http://127.0.0.1:9");
    // The module writes through the same log library as this test, so its records arrive here.
    log = std::make_unique<LogCapture>();
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    factory = reinterpret_cast<Factory>(library.resolve("CreateInstance"));
    QVERIFY(factory);
}

void tst_Module::exportsTheFactoryUnderBothNamesOnly() {
    const QFunctionPointer create = library.resolve("CreateInstance");
    const QFunctionPointer dllCreate = library.resolve("DllCreateInstance");
    QVERIFY(create);
    // One function under two names: the same address.
    QVERIFY(dllCreate == create);

    // Everything else stays inside the module.
    for (const char* hidden :
         {"_ZN8CoinNoteC1Ev", "_ZN11CoinNoteMgrC1EP8CoinNoteP7QObject", "_Z11tempDataDirv",
          "_ZN8KxPicBtnC1EP7QWidget", "_ZN12CoinNoteInfo8fromJsonERK10QJsonValue"})
        QVERIFY2(!library.resolve(hidden), hidden);
}

void tst_Module::twoInstancesRunIndependentlyThroughTheHostCalls() {
    QVERIFY(factory);
    HostedPlugin first;
    HostedPlugin second;
    for (HostedPlugin* hosted : {&first, &second}) {
        hosted->item = std::dynamic_pointer_cast<IPluginItem>(factory());
        QVERIFY(hosted->item);
        hosted->item->setEventHub(hosted->hub);
        hosted->item->addSignalHandler(
            1, [hosted](const std::shared_ptr<CommonParam>&, const QString&) { ++hosted->closedSignals; },
            QStringLiteral("host"));
        QJsonObject info;
        QVERIFY(hosted->item->getPluginInfo(info));
        QCOMPARE(info.value("name").toString(), QStringLiteral("付费留言"));
        QVERIFY(hosted->item->init(PluginInitParam{&hosted->window, {}, {}}));
        QCOMPARE(hosted->hub->bindCalls, 1);
        QVERIFY(hosted->hub->bound);
    }
    QVERIFY(first.item != second.item);

    log->clear();
    QVERIFY(first.item->showWindow(QString()));
    const QList<QDialog*> firstDialogs = first.window.findChildren<QDialog*>(QStringLiteral("CoinNoteDlg"));
    QCOMPARE(firstDialogs.size(), 1);
    QVERIFY(firstDialogs.at(0)->isVisible());
    QVERIFY(!second.window.findChildren<QDialog*>(QStringLiteral("CoinNoteDlg")).at(0)->isVisible());
    // The configuration request goes through the real HTTP library and comes back failed, on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(
        log->texts().filter(QStringLiteral("[CoinNoteMgr::onGetConfigResult] code: ")).size() == 1, 10000);
    QVERIFY(!log->texts()
                 .filter(QStringLiteral("[CoinNoteMgr::onGetConfigResult] code: "))
                 .at(0)
                 .contains(QStringLiteral("code: 0,")));

    // The record is made here, outside the module; the plugin must still recognise it.
    log->clear();
    first.hub->deliver(R"({"cmd":"onRecallMsg"})");
    QVERIFY2(log->texts().contains(QStringLiteral("function call: CoinNoteMgr::getAllCoinNote")),
             "a live message made by the host did not reach the manager");

    QVERIFY(first.item->closeWindow());
    QVERIFY(!firstDialogs.at(0)->isVisible());
    QCOMPARE(first.closedSignals, 1);
    QCOMPARE(second.closedSignals, 0);

    for (HostedPlugin* hosted : {&first, &second}) {
        QVERIFY(hosted->item->uninit());
        QCOMPARE(hosted->hub->unbindCalls, 1);
        QVERIFY2(!hosted->hub->bound, "uninit left the subscription in place");
        hosted->item.reset();
    }
    QVERIFY(first.window.findChildren<QDialog*>(QStringLiteral("CoinNoteDlg")).isEmpty());
}

void tst_Module::toastKeepsWorkingAfterTheHostUnloadsTheModule() {
    QVERIFY(factory);
    LoopbackServer server(refuseEverything);
    const QByteArray oldBaseUrl = qgetenv("NETROVE_BASE_URL");
    qputenv("NETROVE_BASE_URL", server.url(QString()).toUtf8());

    QWidget* toast = nullptr;
    {
        HostedPlugin hosted;
        hosted.item = std::dynamic_pointer_cast<IPluginItem>(factory());
        QVERIFY(hosted.item);
        hosted.item->setEventHub(hosted.hub);
        QVERIFY(hosted.item->init(PluginInitParam{&hosted.window, {}, {}}));
        QVERIFY(hosted.item->showWindow(QString()));
        // The refused configuration request puts the server's text into the module's toast.
        QTRY_VERIFY_WITH_TIMEOUT((toast = visibleToast(QStringLiteral("refused by the test server"))), 10000);
        QVERIFY(hosted.item->uninit());
        hosted.item.reset();
    }
    qputenv("NETROVE_BASE_URL", oldBaseUrl);
    factory = nullptr;

    // The toast's display timer and fade still have to run, in the module's code, after the host unloaded it.
    library.unload();
    QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
    QVERIFY(QApplication::topLevelWidgets().contains(toast));
}

void tst_Module::cleanupTestCase() {
    log.reset();
}

QTEST_MAIN(tst_Module)
#include "tst_module.moc"
