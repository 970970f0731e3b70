#pragma once

#include "answerorder.h"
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

    // The payer's picture file in the avatar folder last chosen (chosen now if none was yet).
    QString avatarFilePath(int userId);

private:
    // The handlers with the serial number of the request each answer belongs to.
    void handleConfigReply(quint64 serial, int code, const QString& data);
    void handleListReply(quint64 serial, int code, const QString& data);
    void handleSwitchReply(quint64 serial, bool on, int code, const QString& data);
    void showNetworkTip();

    CoinNote* plugin = nullptr;
    QWidget* parentWidget = nullptr;
    // Guarded: the dialog is a child of the host window, which may destroy it first.
    QPointer<CoinNoteDlg> dialog;
    Zentrin::Netrove::HttpDownloader* downloader = nullptr;
    Zentrin::Netrove::HttpRequester* requester = nullptr;

    // Answers may come in any order; this decides what each one may still change.
    AnswerOrder order;
    // The last list answer logged in full, so that the same answer again is logged by its size and hash.
    int lastListCode = 0;
    QString lastListData;
    // A failed configuration or list exchange is toasted once per opening of the window.
    bool networkTipShown = false;
};

// The tool's data folder under the temporary location, ending with "/". Made and checked with the avatar
// folder below it, before each batch of picture downloads.
QString tempDataDir();
