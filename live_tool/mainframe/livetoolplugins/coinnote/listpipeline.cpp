#include "listpipeline.h"

#include "avatarcache.h"
#include "longanswerparse.h"
#include "longlist.h"
#include "serverreply.h"
#include "turnbudget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <memory>
#include <utility>

ListPipeline::ListPipeline(QObject* context, Hooks hooks)
    : context(context)
    , hooks(std::move(hooks))
    , hasher(context)
    , parser(context) {}

void ListPipeline::handle(ListJob job) {
    const bool jobRunning = !jobs.empty();
    if (!jobRunning && job.data.size() <= LongList::parsedAsideChars) {
        handleWithinCall(job);
        return;
    }
    // Logged at its turn, so the records keep the answers' order.
    jobs.push_back(std::move(job));
    if (!jobRunning)
        startNextJob();
}

void ListPipeline::handleWithinCall(const ListJob& job) {
    hooks.log(job.code, job.data, QByteArray());
    // The answer to a later request is already on screen: this older list would bring back what it removed.
    if (hooks.isStale(job.serial))
        return;
    ParsedList parsed = parse(job.code, job.data.toUtf8());
    if (!takeParsed(job, parsed))
        return;
    completeRecords(false);
    showCompletedList(true);
}

ListPipeline::ParsedList ListPipeline::parse(int code, const QByteArray& utf8) {
    ParsedList parsed;
    QJsonObject reply;
    parsed.read = ServerReply::read(code, utf8, reply);
    parsed.succeeded = parsed.read && ServerReply::succeeded(reply);
    if (!parsed.succeeded) {
        if (parsed.read)
            parsed.message = reply.value(QStringLiteral("message")).toString();
        return parsed;
    }
    const QJsonObject body = reply.value(QStringLiteral("body")).toObject();
    const QJsonArray entries = body.value(QStringLiteral("message_list")).toArray();
    parsed.list.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        parsed.list.append(CoinNoteInfo::fromJson(entries.at(i)));
    return parsed;
}

ListPipeline::ParsedList ListPipeline::parseInPieces(int code, const QByteArray& utf8,
                                                     const LongAnswerParse& pieces, const QString& folder) {
    ParsedList parsed;
    parsed.pictureFolder = folder;
    QJsonObject reply;
    const auto take = [&parsed, &reply, &pieces, &folder](const QJsonArray& entries) {
        if (!ServerReply::succeeded(reply))
            return;
        // A list read whole comes as one piece: the flag is looked at every few entries too.
        for (int i = 0; i < entries.size() && !((i & 255) == 255 && pieces.cancelled()); ++i) {
            parsed.list.append(CoinNoteInfo::fromJson(entries.at(i)));
            if (!folder.isEmpty())
                parsed.list.last().avatarPath = AvatarCache::filePathIn(folder, parsed.list.last().userId);
        }
    };
    parsed.read = code == 0 && pieces.read(utf8, reply, take);
    parsed.succeeded = parsed.read && ServerReply::succeeded(reply);
    if (!parsed.succeeded) {
        parsed.list = QList<CoinNoteInfo>();
        if (parsed.read)
            parsed.message = reply.value(QStringLiteral("message")).toString();
    }
    return parsed;
}

bool ListPipeline::takeParsed(const ListJob& job, ParsedList& parsed) {
    if (!hooks.take(job, parsed))
        return false;
    completing = std::move(parsed.list);
    completedCount = 0;
    listedIds.clear();
    confirmsRecallsUpTo = job.recallsUpTo;
    // Only recalls sent before the answer came can be confirmed by it.
    collectsListedIds = hooks.collectsIds(confirmsRecallsUpTo);
    // Named on the worker, unless the folder was chosen otherwise since.
    namesPictures = parsed.pictureFolder.isEmpty() || parsed.pictureFolder != hooks.pictureFolder();
    return true;
}

bool ListPipeline::completeRecords(bool withinBudget) {
    if (!namesPictures && !collectsListedIds)
        return true;
    const TurnBudget budget;
    const int count = completing.size();
    while (completedCount < count) {
        // Checked every few records: a record costs microseconds, the clock is not free either.
        const int end = qMin(count, completedCount + 64);
        for (; completedCount < end; ++completedCount) {
            if (namesPictures)
                hooks.complete(completing[completedCount]);
            if (collectsListedIds)
                listedIds.insert(completing.at(completedCount).msgId);
        }
        if (withinBudget && completedCount < count && budget.isSpent())
            return false;
    }
    return true;
}

void ListPipeline::showCompletedList(bool withinCall) {
    const QList<CoinNoteInfo> list = std::move(completing);
    const QSet<QString> ids = std::move(listedIds);
    completing = QList<CoinNoteInfo>();
    listedIds = QSet<QString>();
    completedCount = 0;
    hooks.show(list, ids, confirmsRecallsUpTo);
    hooks.fetch(list, withinCall);
}

void ListPipeline::startNextJob() {
    if (jobs.empty()) {
        hooks.idle();
        return;
    }
    frontLogged = false;
    frontHandled = false;
    const int code = jobs.front().code;
    const QString data = jobs.front().data;
    // An answer older than the list on screen is only logged, as it would have been when it came.
    const bool parseIt = !hooks.isStale(jobs.front().serial);
    const QString folder = parseIt ? hooks.pictureFolder() : QString();
    parser.post([this, code, data, parseIt, folder, cancel = parser.cancelFlag()] {
        // Each step in pieces: deleting the pipeline stops it at the next one, and waits only that long.
        const LongAnswerParse pieces(cancel);
        const QByteArray utf8 = pieces.utf8(data);
        if (pieces.cancelled())
            return;
        // The hash, for the answer's log record only, is made beside the parse, not ahead of it. Posted from
        // here, so the bytes never wait in the GUI thread's queue (the hasher outlives this job).
        hashAside(utf8);
        auto parsed =
            std::make_shared<ParsedList>(parseIt ? parseInPieces(code, utf8, pieces, folder) : ParsedList());
        if (!pieces.cancelled())
            parser.deliver([this, parsed] { jobParsed(*parsed); });
    });
}

void ListPipeline::hashAside(const QByteArray& utf8) {
    hasher.post([this, utf8, cancel = hasher.cancelFlag()] {
        const QByteArray digest = LongAnswerParse(cancel).sha1(utf8);
        if (!cancel->load(std::memory_order_relaxed))
            hasher.deliver([this, digest] { jobDigested(digest); });
    });
}

void ListPipeline::jobDigested(const QByteArray& digest) {
    if (jobs.empty())
        return;
    hooks.log(jobs.front().code, jobs.front().data, digest);
    frontLogged = true;
    finishJobIfDone();
}

void ListPipeline::jobParsed(ParsedList& parsed) {
    if (jobs.empty())
        return;
    const ListJob job = jobs.front();
    if (hooks.isStale(job.serial) || !takeParsed(job, parsed)) {
        // A long list not taken is freed on the worker, like the text.
        parser.post([list = std::exchange(parsed.list, QList<CoinNoteInfo>())] {});
        frontHandled = true;
        finishJobIfDone();
        return;
    }
    continueRecords();
}

void ListPipeline::continueRecords() {
    if (!completeRecords(true)) {
        QTimer::singleShot(0, context, [this] { continueRecords(); });
        return;
    }
    showCompletedList(false);
    frontHandled = true;
    finishJobIfDone();
}

void ListPipeline::finishJobIfDone() {
    if (!frontLogged || !frontHandled)
        return;
    // Logged and handled: the text, megabytes for a long list, is freed on the worker, where handing tens of
    // megabytes back to the system holds no turn.
    parser.post([text = std::exchange(jobs.front().data, QString())] {});
    jobs.pop_front();
    startNextJob();
}
