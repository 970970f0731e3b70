// A host built against the installed package: the SDK, the HTTP and log libraries linked by target name, and
// the module loaded from where the package says, through its factory. With COINNOTE_TEST_PREFIX and
// COINNOTE_TEST_LOADED set (the package test sets both; the second a comma-separated list of files relative
// to the prefix), it also checks which of the prefix's files the process has loaded: exactly its own
// flavour's, under the names it asked for, and no other Qt.
#include "iliveeventhub.h"
#include "ipluginitem.h"
#include "kxlog2.h"
#include "netrove.h"

#include <QDir>
#include <QJsonObject>
#include <QLibrary>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

#if defined(__linux__)
#include <link.h>
#endif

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

// The files of the shared objects in this process, as the loader opened them (before any link is resolved).
QStringList loadedObjects() {
    QStringList objects;
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<QStringList*>(data)->append(
                    QDir::cleanPath(QString::fromLocal8Bit(info->dlpi_name)));
            return 0;
        },
        &objects);
#endif
    return objects;
}

// "name -> file" for each object inside the prefix: the name the loader was asked for and the file it is.
QStringList insidePrefix(const QStringList& objects, const QString& prefix) {
    const QString root = QFileInfo(prefix).canonicalFilePath() + QLatin1Char('/');
    QStringList inside;
    for (const QString& object : objects) {
        const QString file = QFileInfo(object).canonicalFilePath();
        if (file.startsWith(root))
            inside.append(QFileInfo(object).fileName() + QStringLiteral(" -> ") + file.mid(root.size()));
    }
    inside.sort();
    return inside;
}

} // namespace

class tst_HostCheck : public QObject {
    Q_OBJECT

private slots:
    void packageNamesTheInstalledModule();
    void moduleIsCreatedThroughItsFactoryAndDescribesItself();
    void librariesWorkThroughTheirTargets();
    void processLoadsOnlyItsOwnFlavour();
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

void tst_HostCheck::processLoadsOnlyItsOwnFlavour() {
    const QString prefix = qEnvironmentVariable("COINNOTE_TEST_PREFIX");
    const QStringList wanted =
        qEnvironmentVariable("COINNOTE_TEST_LOADED").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (prefix.isEmpty() || wanted.isEmpty())
        QSKIP("run outside the package test: no prefix to check against");
#if !defined(__linux__)
    QSKIP("the loaded objects are listed through the ELF loader only");
#endif
    QLibrary library(QStringLiteral(COINNOTE_MODULE));
    QVERIFY2(library.load(), qPrintable(library.errorString()));

    QStringList expected;
    for (const QString& relative : wanted)
        expected.append(
            QFileInfo(relative).fileName() + QStringLiteral(" -> ") +
            QDir(QFileInfo(prefix).canonicalFilePath())
                .relativeFilePath(QFileInfo(prefix + QLatin1Char('/') + relative).canonicalFilePath()));
    expected.sort();
    const QStringList objects = loadedObjects();
    QCOMPARE(insidePrefix(objects, prefix), expected);

    // One Qt in the process: the host's.
    const QRegularExpression qtLibrary(QStringLiteral("^libQt(\\d+)"));
    for (const QString& object : objects) {
        const QRegularExpressionMatch match = qtLibrary.match(QFileInfo(object).fileName());
        if (match.hasMatch())
            QVERIFY2(match.captured(1).toInt() == COINNOTE_QT_MAJOR, qPrintable(object));
    }
}

QTEST_MAIN(tst_HostCheck)
#include "hostcheck.moc"
