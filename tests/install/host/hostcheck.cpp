// A host built against the installed package: the SDK, the HTTP and log libraries linked by target name, and
// the module loaded from where the package says, through its factory.
#include "iliveeventhub.h"
#include "ipluginitem.h"
#include "kxlog2.h"
#include "netrove.h"

#include <QJsonObject>
#include <QLibrary>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

namespace {

using Factory = std::shared_ptr<ILiveToolObject> (*)();

// Counts the plugin's subscriptions; a host would route live-room events through them.
class CountingHub : public ILiveEventHub {
public:
    QString hubName() const override { return QStringLiteral("installed host"); }
    bool bindEvent(int eventId, LiveEventCallback, uint32_t, QString) override {
        bound += eventId == 15000 ? 1 : 0;
        return true;
    }
    bool unbindEvent(int eventId, LiveEventCallback, uint32_t, QString) override {
        bound -= eventId == 15000 ? 1 : 0;
        return true;
    }
    bool fireEvent(int, int, std::shared_ptr<LiveToolEventParamBase>, int) override { return true; }

    int bound = 0;
};

} // namespace

class tst_HostCheck : public QObject {
    Q_OBJECT

private slots:
    void packageNamesTheInstalledModule();
    void moduleIsCreatedThroughItsFactoryAndDescribesItself();
    void librariesWorkThroughTheirTargets();
};

void tst_HostCheck::packageNamesTheInstalledModule() {
    // The imported target and the variable are two ways to one file.
    QCOMPARE(QFileInfo(QStringLiteral(COINNOTE_MODULE)).canonicalFilePath(),
             QFileInfo(QStringLiteral(COINNOTE_MODULE_VARIABLE)).canonicalFilePath());
    QVERIFY2(QFileInfo::exists(QStringLiteral(COINNOTE_MODULE)), COINNOTE_MODULE);
}

void tst_HostCheck::moduleIsCreatedThroughItsFactoryAndDescribesItself() {
    QLibrary library(QStringLiteral(COINNOTE_MODULE));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    const auto factory = reinterpret_cast<Factory>(library.resolve("CreateInstance"));
    QVERIFY(factory);
    QVERIFY(library.resolve("DllCreateInstance") == reinterpret_cast<QFunctionPointer>(factory));

    // The SDK's bodies in this host and in the module are one set of types: the cast must find the plugin.
    const std::shared_ptr<IPluginItem> item = std::dynamic_pointer_cast<IPluginItem>(factory());
    QVERIFY(item);
    QJsonObject info;
    QVERIFY(item->getPluginInfo(info));
    QCOMPARE(info.value(QStringLiteral("name")).toString(), QStringLiteral("付费留言"));
    QCOMPARE(info.value(QStringLiteral("needLogin")).toBool(), true);

    auto hub = std::make_shared<CountingHub>();
    item->setEventHub(hub);
    QWidget window;
    QVERIFY(item->init(PluginInitParam{&window, {}, {}}));
    QCOMPARE(hub->bound, 1);
    QVERIFY(item->uninit());
    QCOMPARE(hub->bound, 0);
}

void tst_HostCheck::librariesWorkThroughTheirTargets() {
    const std::string line = kx::formatRecord("host.cpp", 7, 1, "", "installed");
    QVERIFY2(line.find("host.cpp:7") != std::string::npos, line.c_str());
    QVERIFY2(line.find("installed") != std::string::npos, line.c_str());

    Zentrin::Netrove::IHttpObject* http = Zentrin::Netrove::GetDllInstance();
    QVERIFY(http);
    QVERIFY(http->createObject(Zentrin::Netrove::KindAccountInfo));
}

QTEST_MAIN(tst_HostCheck)
#include "hostcheck.moc"
