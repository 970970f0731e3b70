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

// A list answer from its coming to its records on screen. Answers that come while one is handled wait behind
// it, in order; a long one is hashed and parsed on a worker, its log record written when its hash comes, and
// its records completed in slices of a turn. GUI thread; what it decides is asked of the manager's hooks.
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
    };
    struct Hooks {
        // An answer older than the list on screen.
        std::function<bool(quint64 serial)> isStale;
        // Logs the answer; digest is its SHA-1 when already made.
        std::function<void(int code, const QString& data, const QByteArray& digest)> log;
        // Takes a parsed answer: true when it took the list, whose records then get completed; false for a
        // failure, handled in full.
        std::function<bool(const ListJob& job, ParsedList& parsed)> take;
        // Completes one record (avatar path, download).
        std::function<void(CoinNoteInfo& info)> complete;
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
    // The same for a long answer on the worker, in pieces; given up (and void) once pieces is cancelled.
    static ParsedList parseInPieces(int code, const QByteArray& utf8, const LongAnswerParse& pieces);

private:
    void handleWithinCall(const ListJob& job);
    // Takes the parsed answer; true when its records wait to be completed.
    bool takeParsed(const ListJob& job, ParsedList& parsed);
    // The answers waiting are handled one after another, in the order they came.
    void startNextJob();
    void jobDigested(const QByteArray& digest);
    void jobParsed(ParsedList& parsed);
    // Completes the records for at most one turn budget (or all, without one); true when every one is done.
    bool completeRecords(bool withinBudget);
    void continueRecords();
    void showCompletedList();

    QObject* context = nullptr;
    Hooks hooks;
    // The first is the one being handled.
    std::deque<ListJob> jobs;
    // The records being completed and how far that has come; the ids they hold, when collected, and the last
    // recall they can confirm.
    QList<CoinNoteInfo> completing;
    int completedCount = 0;
    QSet<QString> listedIds;
    bool collectsListedIds = false;
    quint64 confirmsRecallsUpTo = 0;
    // Last: no parse outlives what it hands its result to. Its going cancels the parse running, which then
    // ends at its next piece.
    WorkerQueue parser;
};
