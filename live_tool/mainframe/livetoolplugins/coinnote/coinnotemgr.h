#pragma once

#include "answerorder.h"
#include "avatarcache.h"
#include "coinnoteinfo.h"
#include "configretry.h"
#include "listpipeline.h"
#include "listrequests.h"
#include "listviewchoice.h"
#include "picturefeed.h"
#include "recallwatch.h"
#include "replylog.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class CoinNote;
class CoinNoteDlg;
class QWidget;

namespace Zentrin {
namespace Netrove {
class HttpDownloader;
class HttpRequester;
} // namespace Netrove
} // namespace Zentrin

// Does the module's paid-message work: server requests and their replies, live-room refreshes and recalls,
// wiring the parts that hold each rule (answer order, list requests, the list pipeline, recalls, the avatar
// cache, the log). Owns the dialog and the HTTP objects; created and deleted by the plugin object.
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
    // The streamer asked for the list again (the stale list's button).
    void retryList();
    // The streamer clicked the switch while its state is unknown: the server is asked again at once.
    void readSwitchStateAgain();

    // The payer's picture file in the avatar folder last chosen (chosen now if none was yet).
    QString avatarFilePath(int userId);

    // What the answers have told so far, the switch's known state among it.
    const AnswerOrder& answerOrder() const { return order; }
    // The search and order the streamer chose for the list, kept while the module is loaded.
    ListViewChoice& listViewChoice() { return viewChoice; }

private:
    using ListJob = ListPipeline::ListJob;
    using ParsedList = ListPipeline::ParsedList;

    // The handlers with the serial number of the request each answer belongs to.
    void handleConfigReply(quint64 serial, int code, const QString& data);
    void configAnswered(quint64 serial, const QJsonObject& reply);
    // `told`: the streamer hears of it (the retries of an unknown switch fail quietly).
    void configFailed(bool read, const QJsonObject& reply, bool told);
    void handleListReply(quint64 serial, int code, const QString& data);
    // Takes a parsed answer: true when it took the list; false for a failure, handled in full.
    bool takeList(const ListJob& job, const ParsedList& parsed);
    void showList(const QList<CoinNoteInfo>& list, const QSet<QString>& ids, quint64 recallsUpTo);
    void handleSwitchReply(quint64 serial, bool on, int code, const QString& data);
    void switchUnreadable(quint64 serial, bool on);
    void recallTold(const QString& msgId, RecallWatch::Outcome outcome);
    RecallWatch::Hooks recallHooks();
    void showNetworkTip();
    // The text of every network failure's toast.
    static QString networkErrorText();
    void showServerMessage(const QJsonObject& reply);
    ListPipeline::Hooks pipelineHooks();

    CoinNote* plugin = nullptr;
    QWidget* parentWidget = nullptr;
    // Guarded: the dialog is a child of the host window, which may destroy it first.
    QPointer<CoinNoteDlg> dialog;
    Zentrin::Netrove::HttpDownloader* downloader = nullptr;
    Zentrin::Netrove::HttpRequester* requester = nullptr;
    // The streamer's own requests (the switch's click) go through a requester of their own, which the
    // library serves on connections of its own: they never wait behind automatic requests to a server that
    // hangs.
    Zentrin::Netrove::HttpRequester* streamerRequester = nullptr;

    // Answers may come in any order; this decides what each one may still change.
    AnswerOrder order;
    ListViewChoice viewChoice;
    ReplyLog replyLog;
    AvatarCache avatars{downloader};
    // Each list's pictures, asked for after it is shown, a bounded number waiting at a time.
    PictureFeed pictures{this, [this](const CoinNoteInfo& info, std::function<void()> ended) {
                             return avatars.fetchIfNeeded(info.userImg, info.avatarPath, std::move(ended));
                         }};
    RecallWatch recalls{this, recallHooks()};
    // While the switch's state is unknown, the configuration is read again until an answer comes.
    ConfigRetry configRetry{this, [this] { getConfig(); }};
    ListRequests listRequests{this, [this] { getAllCoinNote(); }, [this] { return listPipeline.isBusy(); }};
    // Whether this dialog has been given a list: only then can a failed refresh leave it out of date.
    bool listHandedToDialog = false;
    // A failed configuration or list exchange is toasted once per opening of the window.
    bool networkTipShown = false;
    // Last: deleting it waits for a parse still running and drops its result.
    ListPipeline listPipeline{this, pipelineHooks()};
};
