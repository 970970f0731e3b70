#pragma once

#include "iliveeventhub.h"
#include "ipluginitem.h"

#include <QJsonObject>
#include <QLibrary>
#include <QObject>
#include <QString>

#include <memory>

class QWidget;

// Loads a plugin module and drives its plugin object in the host's order: create, hand over the hub,
// describe, init, show/close, and on shut-down close, uninit, release, unload.
class PluginHost : public QObject {
    Q_OBJECT
public:
    static constexpr int windowClosedSignal = 1;

    explicit PluginHost(QObject* parent = nullptr);
    ~PluginHost() override;

    // The module this tree built, where the build left it; empty when it is no longer there (the tree or
    // the host moved).
    static QString builtModulePath();
    // The module's place relative to this host's folder in the build tree's layout.
    static QString relativeModulePath();
    // The module to load when none is named: the one this tree built, else the one at the relative place
    // from this host's folder. Needs the application object.
    static QString defaultModulePath();

    // False with a reason when the module cannot be loaded, lacks a factory or makes no plugin object.
    bool load(const QString& modulePath, std::shared_ptr<ILiveEventHub> hub, QString* error);
    bool init(QWidget* parentWidget);
    bool isLoaded() const;
    QJsonObject pluginInfo() const;
    QString pluginName() const;

    bool showWindow();
    bool closeWindow();
    bool isWindowOpen() const;

    void shutdown();

signals:
    void sglWindowOpenChanged(bool open);

private:
    void setWindowOpen(bool open);

    QLibrary library;
    std::shared_ptr<ILiveToolObject> object;
    std::shared_ptr<IPluginItem> item;
    QJsonObject info;
    bool initialised = false;
    bool windowOpen = false;
};
