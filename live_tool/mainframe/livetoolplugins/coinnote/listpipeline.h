#pragma once

#include "coinnoteinfo.h"
#include "workerqueue.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>

class LongAnswerParse;
class QObject;

// A list answer from its coming to its records on screen and their pictures asked for. Answers that come
// while one is handled wait behind it, in order; a long one is parsed on a worker, its records' picture files
// named there, and hashed beside it on a second worker, its log record written when its hash comes. A long
// list is shown as soon as it is taken, unless its records still need completing (over turns, in slices);
// its pictures are asked after it. GUI thread; what it decides is asked of the manager's hooks.
class ListPipeline {
public:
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
        // The picture folder the records' files were named in; empty when they were not.
        QString pictureFolder;
    };
    struct Hooks {
        // An answer older than the list on screen.
        std::function<bool(quint64 serial)> isStale;
        // Logs the answer; digest is its SHA-1 when already made.
        std::function<void(int code, const QString& data, const QByteArray& digest)> log;
        // Takes a parsed answer: true when it took the list, whose records then get completed; false for a
        // failure, handled in full.
        std::function<bool(const ListJob& job, ParsedList& parsed)> take;
        // Completes one record (its picture file).
        std::function<void(CoinNoteInfo& info)> complete;
        // The picture folder records are completed for now: a long list's records are named in it on the
        // worker, and completed again only when it changed by the time the list is taken.
        std::function<QString()> pictureFolder;
        // Asks for the pictures of the list shown: within the call for a short list, else over later turns.
        std::function<void(const QList<CoinNoteInfo>& list, bool withinCall)> fetch;
        // Whether the list's ids are needed to confirm recalls up to this one.
        std::function<bool(quint64 recallsUpTo)> collectsIds;
        // The completed list, the ids it holds (when collected) and the recalls it can confirm.
        std::function<void(const QList<CoinNoteInfo>& list, const QSet<QString>& ids, quint64 recallsUpTo)>
            show;
        // Every answer has been handled.
        std::function<void()> idle;
    };

    // Delayed calls and the worker's results run on `context`, only while this lives.
    ListPipeline(QObject* context, Hooks hooks);

    // Handles an answer now if it is short and none waits; else it waits its turn.
    void handle(ListJob job);
    // Whether an answer is being handled over several turns.
    bool isBusy() const { return !jobs.empty(); }

    static ParsedList parse(int code, const QByteArray& utf8);
    // The same for a long answer on the worker, in pieces, the records' picture files named in folder (when
    // not empty); given up (and void) once pieces is cancelled.
    static ParsedList parseInPieces(int code, const QByteArray& utf8, const LongAnswerParse& pieces,
                                    const QString& folder = QString());

private:
    void handleWithinCall(const ListJob& job);
    // Takes the parsed answer; true when its records wait to be completed.
    bool takeParsed(const ListJob& job, ParsedList& parsed);
    // The answers waiting are handled one after another, in the order they came.
    void startNextJob();
    // From the parse's worker: the hash job goes to the second queue.
    void hashAside(const QByteArray& utf8);
    void jobDigested(const QByteArray& digest);
    void jobParsed(ParsedList& parsed);
    // The answer at the front is done once it is logged and its list handled.
    void finishJobIfDone();
    // Completes the records for at most one turn budget (or all, without one); true when every one is done.
    bool completeRecords(bool withinBudget);
    void continueRecords();
    void showCompletedList(bool withinCall);

    QObject* context = nullptr;
    Hooks hooks;
    // The first is the one being handled.
    std::deque<ListJob> jobs;
    // Of the answer at the front: whether its log record is written and its list handled.
    bool frontLogged = false;
    bool frontHandled = false;
    // The records being completed and how far that has come; the ids they hold, when collected, and the last
    // recall they can confirm.
    QList<CoinNoteInfo> completing;
    int completedCount = 0;
    QSet<QString> listedIds;
    bool collectsListedIds = false;
    // Whether the records' picture files are still to be named.
    bool namesPictures = true;
    quint64 confirmsRecallsUpTo = 0;
    // Last: no parse or hash outlives what it hands its result to. Their going cancels the step running,
    // which then ends at its next piece.
    WorkerQueue hasher;
    WorkerQueue parser;
};
