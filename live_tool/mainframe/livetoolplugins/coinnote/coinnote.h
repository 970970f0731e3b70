#pragma once

#include "ipluginitem.h"
#include "liveeventcallback.h"
#include "livetooleventparambase.h"
#include "livetoolreplyeventtype.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class CoinNoteMgr;
class QTranslator;

// The plugin object the host drives: owns the manager, routes live-room messages to it and carries its
// commands and the window-closed signal to the host. It does no paid-message work of its own.
class CoinNote : public IPluginItem {
public:
    CoinNote();
    ~CoinNote() override;

    bool init(const PluginInitParam& param) override;
    bool uninit() override;
    bool showWindow(QString arg) override;
    bool closeWindow() override;
    bool getPluginInfo(QJsonObject& info) override;

    void onLiveEvent(int kind, LiveToolReplyEventType type,
                     const std::shared_ptr<LiveToolEventParamBase>& param);
    void notifyWindowClosed();
    bool sendLiveMessage(const QByteArray& bytes);

private:
    LiveEventCallback liveEventCallback();
    // The translation the host's language asks for, or null for the Chinese source texts.
    QTranslator* hostLanguageTranslator();

    CoinNoteMgr* mgr = nullptr;
    std::unique_ptr<QTranslator> translator;
    bool translatorChosen = false;
    bool translatorInstalled = false;
};
