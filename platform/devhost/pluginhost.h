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
