#pragma once

#include "coinnoteinfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

class CoinNote;
class CoinNoteDlg;
class QWidget;

namespace Zentrin {
namespace Netrove {
class HttpDownloader;
class HttpRequester;
} // namespace Netrove
} // namespace Zentrin

// Does the module's paid-message work: server requests and their replies, live-room refreshes, recalls and
// the avatar cache. Owns the dialog and the two HTTP objects; created and deleted by the plugin object.
class CoinNoteMgr : public QObject {
    Q_OBJECT

public:
    CoinNoteMgr(CoinNote* plugin, QObject* parent = nullptr);
    ~CoinNoteMgr() override;

    void initDialog(QWidget* parent);
    void showDialog();
    void closeDialog();
    void onDialogClosed();
    void showTip(const QString& text);

    void getConfig();
    void getAllCoinNote();
    void setCoinNoteSwitch(bool on);
    void onGetConfigResult(int code, QString data, int);
    void onGetAllCoinNoteResult(int code, QString data, int);
    void onSetCoinNoteSwitchResult(int code, QString data, int);

    void onLiveMessage(QJsonValue message);
    QString parseLiveMessage(const QJsonObject& message, QJsonObject& msgData);

    void recallMessage(QString msgId);

    QString avatarFilePath(int userId);

    // The dialog, or null before initDialog or once it was destroyed. For tests and diagnostics.
    CoinNoteDlg* dlg() const;

private:
    CoinNote* plugin = nullptr;
    QWidget* parentWidget = nullptr;
    // Guarded: the dialog is a child of the host window, which may destroy it first.
    QPointer<CoinNoteDlg> dialog;
    Zentrin::Netrove::HttpDownloader* downloader = nullptr;
    Zentrin::Netrove::HttpRequester* requester = nullptr;
};

// The tool's data folder under the temporary location, ending with "/"; created on first use.
QString tempDataDir();
