#include "pluginhost.h"

#include "devlog.h"
#include "kxlog2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
using Factory = std::shared_ptr<ILiveToolObject> (*)();
}

PluginHost::PluginHost(QObject* parent)
    : QObject(parent) {}

PluginHost::~PluginHost() {
    shutdown();
}

QString PluginHost::builtModulePath() {
    const QString built = QStringLiteral(COINNOTE_MODULE_PATH);
    return QFileInfo::exists(built) ? built : QString();
}

QString PluginHost::relativeModulePath() {
    return QStringLiteral(COINNOTE_MODULE_RELATIVE_DIR "/" COINNOTE_MODULE_FILE_NAME);
}

QString PluginHost::defaultModulePath() {
    QString built = builtModulePath();
    if (!built.isEmpty())
        return built;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + relativeModulePath());
}

bool PluginHost::load(const QString& modulePath, std::shared_ptr<ILiveEventHub> hub, QString* error) {
    // QLibrary would try other names for a missing file (with "lib" in front, say) and report one of those.
    if (!QFileInfo::exists(modulePath)) {
        *error = QStringLiteral("cannot load the plugin module %1: no such file").arg(modulePath);
        return false;
    }
    library.setFileName(QFileInfo(modulePath).absoluteFilePath());
    // The module's widgets and resources may outlive its plugin object inside Qt (a kept toast window,
    // queued events), so its code stays mapped after unload.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        *error =
            QStringLiteral("cannot load the plugin module %1: %2").arg(modulePath, library.errorString());
        return false;
    }
    auto factory = reinterpret_cast<Factory>(library.resolve("CreateInstance"));
    if (!factory)
        factory = reinterpret_cast<Factory>(library.resolve("DllCreateInstance"));
    if (!factory) {
        *error = QStringLiteral("the module %1 exports neither CreateInstance nor DllCreateInstance")
                     .arg(modulePath);
        library.unload();
        return false;
    }
    object = factory();
    item = std::dynamic_pointer_cast<IPluginItem>(object);
    if (!item) {
        *error = QStringLiteral("the module %1 made no plugin object").arg(modulePath);
        object.reset();
        library.unload();
        return false;
    }
    item->setEventHub(std::move(hub));
    item->getPluginInfo(info);
    item->addSignalHandler(
        windowClosedSignal,
        [this](const std::shared_ptr<CommonParam>&, const QString&) { setWindowOpen(false); },
        QStringLiteral("devhost"));
    DEVLOG_INFO(QStringLiteral("host: loaded plugin \"%1\" from %2").arg(pluginName(), library.fileName()));
    return true;
}

bool PluginHost::init(QWidget* parentWidget) {
    if (!item || initialised)
        return false;
    PluginInitParam param;
    param.parentWidget = parentWidget;
    initialised = item->init(param);
    return initialised;
}

bool PluginHost::isLoaded() const {
    return item != nullptr;
}

QJsonObject PluginHost::pluginInfo() const {
    return info;
}

QString PluginHost::pluginName() const {
    return info.value("name").toString();
}

bool PluginHost::showWindow() {
    if (!item || !item->showWindow(QString()))
        return false;
    setWindowOpen(true);
    return true;
}

// Leaves windowOpen alone; the flag drops when the plugin sends its window-closed signal to the
// handler added in load.
bool PluginHost::closeWindow() {
    return item && item->closeWindow();
}

bool PluginHost::isWindowOpen() const {
    return windowOpen;
}

void PluginHost::shutdown() {
    // Makes a second call harmless, such as the destructor's after an explicit shutdown, and
    // covers a load that failed.
    if (!item)
        return;
    item->closeWindow();
    if (initialised)
        item->uninit();
    initialised = false;
    // item and object share ownership of one plugin object, so both must be reset before it is
    // destroyed.
    item.reset();
    object.reset();
    library.unload();
    setWindowOpen(false);
}

void PluginHost::setWindowOpen(bool open) {
    if (windowOpen == open)
        return;
    windowOpen = open;
    emit sglWindowOpenChanged(open);
}
