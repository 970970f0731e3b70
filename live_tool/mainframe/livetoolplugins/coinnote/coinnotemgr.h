#pragma once

#include "answerorder.h"
#include "coinnoteinfo.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <thread>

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
    // The streamer asked for the list again (the stale list's button).
    void retryList();

    // The payer's picture file in the avatar folder last chosen (chosen now if none was yet).
    QString avatarFilePath(int userId);

private:
    // What asked for the list: an announcement of the room is paced, everything else goes out at once.
    enum class ListCause { Opening, Notification, Switch, Retry, Recall };
    struct Recall {
        QString msgId;
        quint64 id;
    };
    // A list answer waiting for its turn, or being handled over several event-loop turns.
    struct ListJob {
        quint64 serial = 0;
        int code = 0;
        QString data;
        bool byStreamer = false;
        // The last recall sent when the answer came.
        quint64 recallsUpTo = 0;
    };
    // What the parse of a list answer found; made off the GUI thread for a long answer.
    struct ParsedList {
        bool read = false;
        bool succeeded = false;
        QString message;
        QList<CoinNoteInfo> list;
    };

    // Asks for the list under the one-request-in-flight rule.
    void askForList(ListCause cause);
    void sendListIfDue();
    // The handlers with the serial number of the request each answer belongs to.
    void handleConfigReply(quint64 serial, int code, const QString& data);
    void handleListReply(quint64 serial, int code, const QString& data);
    // Logs a list answer; digest is its SHA-1 when already made (a long answer's, off the GUI thread).
    void logListReply(int code, const QString& data, const QByteArray& digest);
    void applyListReply(quint64 serial, int code, const QString& data);
    // The answers waiting are handled one after another, in the order they came.
    void startNextListJob();
    void listJobDigested(quint64 ticket, const QByteArray& digest);
    void listJobParsed(quint64 ticket, const std::shared_ptr<ParsedList>& parsed);
    // Applies a parsed answer: true when it took the list, whose records then wait to be completed; false
    // for a failure, handled in full.
    bool applyParsedList(const ListJob& job, ParsedList& parsed);
    // Completes the waiting records (avatar path, download, ids) for at most budgetNs (-1: all); true when
    // every one is done.
    bool completeRecords(qint64 budgetNs);
    void continueRecords();
    void showCompletedList();
    static ParsedList parseListReply(int code, const QByteArray& utf8);
    void handleSwitchReply(quint64 serial, bool on, int code, const QString& data);
    void showNetworkTip();
    void fetchPictureIfNeeded(const QString& url, const QString& path);
    void watchRecall(const QString& msgId);
    // Every recall up to `upTo` whose message the list no longer holds is done.
    void confirmRecalls(const QSet<QString>& ids, quint64 upTo);

    CoinNote* plugin = nullptr;
    QWidget* parentWidget = nullptr;
    // Guarded: the dialog is a child of the host window, which may destroy it first.
    QPointer<CoinNoteDlg> dialog;
    Zentrin::Netrove::HttpDownloader* downloader = nullptr;
    Zentrin::Netrove::HttpRequester* requester = nullptr;

    // Answers may come in any order; this decides what each one may still change.
    AnswerOrder order;
    // The last list answer logged in full, so that the same answer again is logged by its size and hash: its
    // code, its length and either its text (a short one, shared until the next answer) or its SHA-1 (one
    // handled off the GUI thread: a long answer is megabytes, and is not kept for a comparison).
    int lastListCode = 0;
    int lastListSize = -1;
    QString lastListData;
    QByteArray lastListDigest;
    // The list request out (its serial; 0 for none), whether another is waiting, whether every trigger of
    // that one was an announcement (paced), whether the streamer asked for it, and the streamer's latest.
    quint64 listInFlight = 0;
    bool listPending = false;
    bool pendingPaced = false;
    bool pendingByStreamer = false;
    quint64 streamersListSerial = 0;
    // When the last list request went out, on the module's clock; -1 before the first.
    qint64 lastListSentMs = -1;
    bool paceCallWaiting = false;
    // Whether this dialog has been given a list: only then can a failed refresh leave it out of date.
    bool listHandedToDialog = false;
    // The switch is unknown from an opening until that opening's first configuration answer.
    bool configAnsweredThisOpening = false;
    // Each picture file's address, as last written into it by a download of this manager's.
    QHash<QString, QString> pictureSources;
    // Recalls sent and not yet confirmed by a list without their message.
    QList<Recall> recalls;
    quint64 lastRecallId = 0;
    // A failed configuration or list exchange is toasted once per opening of the window.
    bool networkTipShown = false;

    // Long list answers are parsed on a thread of their own and their records made over several turns, so
    // that no turn of the GUI thread stalls; the ones that come meanwhile wait here in order. The first is
    // the one being handled.
    std::deque<ListJob> listJobs;
    // The parse in progress: its result counts only while the ticket is still the current one.
    quint64 parseTicket = 0;
    std::thread parseThread;
    // The records being completed (avatar path, download, ids) and how far that has come.
    QList<CoinNoteInfo> pendingRecords;
    int pendingNext = 0;
    QSet<QString> pendingIds;
    bool pendingCollectsIds = false;
    quint64 pendingRecallsUpTo = 0;
};

// The tool's data folder under the temporary location, ending with "/". Made and checked with the avatar
// folder below it, before each batch of picture downloads.
QString tempDataDir();
