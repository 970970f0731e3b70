/*
 * Joins object queries, the live-event hub and the signal handler registry in one plugin object,
 * deletable through ILiveToolObject or IPluginSignalHandler, whose destructors are virtual.
 */
#pragma once

#include "iliveeventbind.h"
#include "ilivetoolobject.h"
#include "ipluginsignalhandler.h"
#include "plugininitparam.h"

#include <QJsonObject>
#include <QString>

// The interface a plugin object implements for the host.
class IPluginItem : public ILiveToolObject, public ILiveEventBind, public IPluginSignalHandler {
public:
    virtual bool init(const PluginInitParam& param) = 0;
    virtual bool uninit() = 0;
    virtual bool showWindow(QString arg) = 0;
    virtual bool closeWindow() = 0;
    // Optional to override, unlike the four pure calls above.
    virtual bool getPluginInfo(QJsonObject& info);
};
