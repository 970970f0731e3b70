/*
 * Measures how long a list answer takes from a loopback server to the screen, how long it blocks
 * the event loop and how much memory it leaves behind. One program plays three roles, chosen by
 * its arguments: the driver starts children and prints tables, one child fills the real dialog,
 * and another uses the HTTP library alone. Children send their figures as lines of words, which
 * the driver reads by position, so a line's writer and its reader must change together. Each run
 * has its own process, so one run's heap does not affect the next one's memory figures.
 */
#include "wirelistbench.h"

#include "benchdata.h"
#include "benchtable.h"
#include "cappedchild.h"
#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnotemgr.h"
#include "fillwatch.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "privatebenchenvironment.h"
#include "residentmemory.h"
#include "wireanswerserver.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Goals: the rows in sight within 50 ms of the answer, no turn over a 60 Hz frame, and the memory kept after
// the refills within 1.3 times what a plain list view keeps for the same records.
constexpr qint64 firstScreenGoalNs = 50000000;
constexpr qint64 turnGoalNs = 16000000;
constexpr double memoryGoalOfAnchor = 1.3;
constexpr int warmUpEntries = 10;

// A word naming the report comes first and its figures follow, separated by spaces. The flush
// sends the line at once, so it is not lost in the buffer if the child is stopped later.
void report(const QString& line) {
    std::printf("@%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The list's first row in the viewport, showing the new list's first text: what the streamer sees first,
// however the list fills the rest.
bool firstScreenShown(const QListView* list, const QString& firstText) {
    // A view with updates switched off does not repaint, so its rows do not count as seen yet.
    if (list->model()->rowCount() == 0 || !list->updatesEnabled())
        return false;
    const QModelIndex first = list->model()->index(0, 0);
    const QWidget* row = list->indexWidget(first);
    // The row's widget may not exist yet, or may be hidden or scrolled out of sight; each of these
    // means not shown.
    if (!row || !row->isVisible() || !list->visualRect(first).intersects(list->viewport()->rect()))
        return false;
    // The text is compared because the previous list's first row may still stand in the same
    // place.
    const QLabel* message = row->findChild<QLabel*>(QStringLiteral("lbMsg"));
    return message && message->text() == firstText;
}

// Each moment is kept on two bases, from the request and from the answer's last byte; the
// difference is the time spent asking and transferring. -1 stands for not measured.
struct FillFigures {
    bool shown = false;
    qint64 firstFromRequestNs = -1;
    qint64 firstFromAnswerNs = -1;
    qint64 allFromRequestNs = -1;
    qint64 allFromAnswerNs = -1;
    qint64 longestTurnNs = -1;
};

// The module as the host has it: plugin object, manager and dialog (shown) over the real HTTP library.
struct Stage {
    // The order of these members matters: the server is there before its address is configured,
    // and the manager, declared after the plugin and the window it was given, is destroyed before
    // them.
    WireAnswerServer server;
    QWidget hostWindow;
    std::shared_ptr<CoinNote> plugin = std::make_shared<CoinNote>();
    std::unique_ptr<CoinNoteMgr> manager;
    const QListView* list = nullptr;

    Stage() {
        // Configured before the manager exists, so that whatever it requests goes to the loopback
        // server.
        Zentrin::Netrove::configure(
            {server.baseUrl(), QStringLiteral("815"), QStringLiteral("主播"), QStringLiteral("token-815")});
        manager = std::make_unique<CoinNoteMgr>(plugin.get());
        manager->initDialog(&hostWindow);
        auto* dialog = hostWindow.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
        dialog->show();
        // Until the window is exposed nothing is on screen, and a first-screen time would mean
        // nothing.
        if (!QTest::qWaitForWindowExposed(dialog))
            qFatal("the dialog was never exposed");
        list = dialog->findChild<QListView*>(QStringLiteral("listWidget"));
    }
};

std::string answerBytes(int size, int serial, bool pictures) {
    QString text = benchdata::listReplyText(size, serial);
    // Cuts the addresses' common prefix out of the reply text, so that the entries no longer point
    // at the loopback port.
    if (!pictures)
        text.replace(QStringLiteral("http://127.0.0.1:9/avatars/"), QString());
    return text.toUtf8().toStdString();
}

// Performs one fill: sets the answer, asks the manager for the list and watches the event loop
// until all rows are shown or limitMs has passed. The serial must differ from the fill before, as
// the new first text is what tells the new list from the old one.
FillFigures runFill(Stage& stage, int size, int serial, bool pictures, int limitMs) {
    stage.server.setAnswer(answerBytes(size, serial, pictures));
    const QString firstText = benchdata::shownTexts(1, serial).value(0);
    // Gives the heap freed by the last fill back to the system before the clock starts, so that
    // this work is not timed.
    malloc_trim(0);
    qint64 startNs = 0;
    qint64 firstNs = -1;
    const FillWatch::Result result = FillWatch::runUntil(
        [&] {
            // The condition is also the probe: it notes the first moment the first row is seen,
            // once, while the watch goes on waiting for all rows.
            if (firstNs < 0 && firstScreenShown(stage.list, firstText))
                firstNs = WireAnswerServer::steadyNs();
            return FillWatch::rowsShown(stage.list, size, firstText);
        },
        [&] {
            // The clock is read before the call, so the manager's own work in making the request
            // counts.
            startNs = WireAnswerServer::steadyNs();
            stage.manager->getAllCoinNote();
        },
        limitMs);
    FillFigures f;
    // Both moments are needed; when either is missing the caller gives the run up and the times
    // below are not used.
    f.shown = result.shown && firstNs >= 0;
    // Seen in the same turn as all rows at the latest.
    if (result.shown)
        firstNs = std::min(firstNs, startNs + result.rowsShownNs);
    // The server stamps with the same steady clock, so the times can be subtracted. With the
    // request at 1000 ms, the last byte at 1030, the first row at 1045 and all rows at 1080, the
    // first screen took 45 ms from the request and 15 from the answer, all rows 80 and 50.
    const qint64 writtenNs = stage.server.lastWrittenNs();
    f.firstFromRequestNs = firstNs - startNs;
    f.firstFromAnswerNs = firstNs - writtenNs;
    f.allFromRequestNs = result.rowsShownNs;
    f.allFromAnswerNs = startNs + result.rowsShownNs - writtenNs;
    f.longestTurnNs = result.longestStallNs;
    return f;
}

QString mib(qint64 kib) {
    return QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 1);
}

// What one run (a child) reported.
struct RunFigures {
    QList<FillFigures> fills;
    // -1 remains when the child ended before it could report this figure.
    qint64 beforeKiB = -1;
    qint64 afterKiB = -1;
    bool stopped = false;
};

RunFigures readRun(const CappedChild::Outcome& outcome) {
    RunFigures run;
    // Fills reported before the child was stopped are still read below, so such a run can have
    // both figures and this flag.
    run.stopped = outcome.stopped || outcome.exitCode != 0;
    for (const QStringList& r : outcome.reports) {
        if (r.value(0) == QLatin1String("rss-before")) {
            run.beforeKiB = r.value(1).toLongLong();
        } else if (r.value(0) == QLatin1String("rss-after")) {
            run.afterKiB = r.value(1).toLongLong();
        } else if (r.value(0) == QLatin1String("fill")) {
            FillFigures f;
            // The child reports only fills that were shown, so the line itself is the proof.
            f.shown = true;
            // Field 1 is the serial, not needed here; fields 2 to 6 follow the order in which
            // runChild writes them.
            f.firstFromRequestNs = r.value(2).toLongLong();
            f.firstFromAnswerNs = r.value(3).toLongLong();
            f.allFromRequestNs = r.value(4).toLongLong();
            f.allFromAnswerNs = r.value(5).toLongLong();
            f.longestTurnNs = r.value(6).toLongLong();
            run.fills.append(f);
        }
    }
    return run;
}

// A plain list view with the same records, in bench_refill's child: the memory it adds.
qint64 anchorAddedKiB(int size, int capSeconds) {
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_refill"));
    // Both start at -1, and the result stays -1 unless the baseline and then the anchor's figure
    // arrive; rowOf then reports a missed memory goal.
    qint64 before = -1;
    qint64 added = -1;
    CappedChild::run(program, {QStringLiteral("--child-size=%1").arg(size), QStringLiteral("--anchor")},
                     capSeconds * 1000, [&](const QStringList& r) {
                         if (r.value(0) == QLatin1String("rss-before"))
                             before = r.value(1).toLongLong();
                         else if (r.value(0) == QLatin1String("anchor") && before >= 0)
                             added = r.value(3).toLongLong() - before;
                     });
    return added;
}

QStringList rowOf(int size, int runIndex, const RunFigures& run, qint64 anchorKiB) {
    // A short row stands in for a run without a single fill, since first() below needs one.
    if (run.fills.isEmpty())
        return {QString::number(size), QString::number(runIndex), QStringLiteral("failed or stopped")};
    const FillFigures& first = run.fills.first();
    // The goals are judged by the worst fill, so one slow refill is enough to miss; the first fill
    // is shown beside it.
    qint64 worstFirst = 0;
    qint64 worstTurn = 0;
    for (const FillFigures& f : run.fills) {
        worstFirst = std::max(worstFirst, f.firstFromAnswerNs);
        worstTurn = std::max(worstTurn, f.longestTurnNs);
    }
    const qint64 kept = run.afterKiB - run.beforeKiB;
    // 6000 KiB kept against an anchor of 5000 is 1.2 and passes; 7000 is 1.4 and misses. Without
    // an anchor the ratio is -1. If the child never sent its closing figure, kept is negative. The
    // verdict asks for a ratio above 0, so both count as missed.
    const double ofAnchor = anchorKiB > 0 ? double(kept) / anchorKiB : -1;
    return {QString::number(size),
            QString::number(runIndex),
            QStringLiteral("%1 / %2 (<= 50 ms: %3)")
                .arg(BenchTable::formatNs(first.firstFromAnswerNs), BenchTable::formatNs(worstFirst),
                     BenchTable::verdict(worstFirst <= firstScreenGoalNs)),
            BenchTable::formatNs(first.firstFromRequestNs),
            QStringLiteral("%1 / %2").arg(BenchTable::formatNs(first.allFromAnswerNs),
                                          BenchTable::formatNs(first.allFromRequestNs)),
            QStringLiteral("%1 (<= 16 ms: %2)")
                .arg(BenchTable::formatNs(worstTurn), BenchTable::verdict(worstTurn <= turnGoalNs)),
            QStringLiteral("%1 after %2 refills, %3 of the anchor's %4 (<= 1.3x: %5)")
                .arg(mib(kept))
                .arg(run.fills.size() - 1)
                .arg(BenchTable::formatRatio(ofAnchor), mib(anchorKiB),
                     BenchTable::verdict(ofAnchor > 0 && ofAnchor <= memoryGoalOfAnchor))};
}

// The library alone: request to callback and its longest turn, first answer / worst of the run.
QStringList libraryRow(int size, int runIndex, const CappedChild::Outcome& outcome) {
    // -1 marks that no answer has been read yet, so the first report can be told from later ones.
    qint64 firstNs = -1;
    qint64 worstCallbackNs = 0;
    qint64 worstTurnNs = 0;
    for (const QStringList& r : outcome.reports) {
        if (r.value(0) != QLatin1String("library"))
            continue;
        const qint64 callbackNs = r.value(2).toLongLong();
        firstNs = firstNs < 0 ? callbackNs : firstNs;
        worstCallbackNs = std::max(worstCallbackNs, callbackNs);
        worstTurnNs = std::max(worstTurnNs, r.value(3).toLongLong());
    }
    // A failed child gets no figures at all, even if some answers had arrived before it ended.
    if (firstNs < 0 || outcome.exitCode != 0)
        return {QString::number(size), QString::number(runIndex), QStringLiteral("failed or stopped")};
    return {
        QString::number(size), QString::number(runIndex),
        QStringLiteral("%1 / %2").arg(BenchTable::formatNs(firstNs), BenchTable::formatNs(worstCallbackNs)),
        QStringLiteral("%1 (<= 16 ms: %2)")
            .arg(BenchTable::formatNs(worstTurnNs), BenchTable::verdict(worstTurnNs <= turnGoalNs))};
}

void addNotes(BenchTable& table, int refills) {
    table.addNote(QStringLiteral(
        "the answer: the list's raw JSON bytes (bench entries) from a loopback server, read by our HTTP "
        "library, handed to the real manager; the dialog shown. Timed by the steady clock, from the "
        "server's writing of the answer's last byte (\"after the answer\") or from the request."));
    table.addNote(
        QStringLiteral(
            "first screen: the first event-loop turn at which the list's first row lies in the viewport and "
            "shows the new list's first text; first fill / worst of the fill and its %1 refills.")
            .arg(refills));
    table.addNote(
        QStringLiteral("all rows: the list holds every item and its first row shows the new text."));
    table.addNote(QStringLiteral(
        "longest turn: the longest gap between event-loop turns from the request to three turns after all "
        "rows, worst of all fills of the run."));
    table.addNote(
        QStringLiteral(
            "memory kept: resident memory (after malloc_trim) after the refills, the server's copy dropped, "
            "minus before the first answer existed (the dialog held %1 rows); every refill a new list. The "
            "anchor: a QListView over the same records (bench_refill --anchor).")
            .arg(warmUpEntries));
}

} // namespace

// Unknown arguments are ignored. toInt gives 0 for text that is not a number, and the lower bounds
// then apply: --runs=x means 1 run, --refills=x none, and --child-size=x leaves the program in the
// driver's role.
WireListBench::Options WireListBench::parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Everything after the first equals sign; empty for arguments without one.
        const QString value = arg.section(QLatin1Char('='), 1);
        if (arg.startsWith(QLatin1String("--sizes="))) {
            options.sizes = benchdata::sizesFrom(value);
        } else if (arg.startsWith(QLatin1String("--runs="))) {
            options.runs = std::max(1, value.toInt());
        } else if (arg.startsWith(QLatin1String("--refills="))) {
            options.refills = std::max(0, value.toInt());
        } else if (arg.startsWith(QLatin1String("--cap-seconds="))) {
            options.capSeconds = std::max(1, value.toInt());
        } else if (arg == QLatin1String("--library-only")) {
            options.libraryOnly = true;
        } else if (arg == QLatin1String("--pictures=none")) {
            options.pictures = false;
        } else if (arg.startsWith(QLatin1String("--child-size="))) {
            options.childSize = std::max(0, value.toInt());
        }
    }
    return options;
}

int WireListBench::main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // Only children are given a size above 0, so its absence selects the driver.
    if (options.childSize <= 0)
        return runDriver(options, argc, argv);
    return options.libraryOnly ? runLibraryChild(options, argc, argv) : runChild(options, argc, argv);
}

// Times the library without the module or any widgets, which shows how much of a fill's time is
// not the module's. It reports one line per answer and returns 1 at the first that fails.
int WireListBench::runLibraryChild(const Options& options, int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QCoreApplication app(argc, argv);
    WireAnswerServer server;
    Zentrin::Netrove::configure(
        {server.baseUrl(), QStringLiteral("815"), QStringLiteral("主播"), QStringLiteral("token-815")});
    // The factory returns a general object, so the cast must agree with the kind asked for. The
    // pointer owns the requester and destroys it before the server and the application.
    std::unique_ptr<Zentrin::Netrove::HttpRequester> requester(static_cast<Zentrin::Netrove::HttpRequester*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindRequester)));
    for (int serial = 1; serial <= 1 + options.refills; ++serial) {
        server.setAnswer(answerBytes(options.childSize, serial, options.pictures));
        // Starts as a failure, so a callback that never comes within the cap ends the child just
        // as an error code does.
        int code = 1;
        bool called = false;
        // The watch ends when the callback has run, so rowsShownNs here holds the time to the
        // callback; no rows are involved.
        const FillWatch::Result result = FillWatch::runUntil(
            [&called] { return called; },
            [&] {
                requester->request(
                    7, QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage"), {{"room_id", 815}},
                    [&](int got, const QString&, int) {
                        code = got;
                        called = true;
                    },
                    1, 3000);
            },
            options.capSeconds * 1000);
        if (code != 0)
            return 1;
        report(QStringLiteral("library %1 %2 %3")
                   .arg(serial)
                   .arg(result.rowsShownNs)
                   .arg(result.longestStallNs));
    }
    return 0;
}

// Measures the whole module in one process: a small warm-up list, the memory baseline, the first
// fill and its refills, then the memory kept. It returns 1 at the first list not shown in time,
// leaving the closing memory figure unsent.
int WireListBench::runChild(const Options& options, int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    Stage stage;
    const int limitMs = options.capSeconds * 1000;
    // Its times are thrown away. It makes the dialog, its first rows and the connection part of
    // the baseline, so they are not charged to the measured lists.
    if (!runFill(stage, warmUpEntries, 0, options.pictures, limitMs).shown)
        qFatal("the warm-up list was never shown");
    report(QStringLiteral("rss-before %1").arg(trimmedResidentKiB()));
    // One first fill and then the refills: with 3 refills the serials run from 1 to 4, each after
    // the warm-up's 0.
    for (int serial = 1; serial <= 1 + options.refills; ++serial) {
        const FillFigures f = runFill(stage, options.childSize, serial, options.pictures, limitMs);
        if (!f.shown)
            return 1;
        report(QStringLiteral("fill %1 %2 %3 %4 %5 %6")
                   .arg(serial)
                   .arg(f.firstFromRequestNs)
                   .arg(f.firstFromAnswerNs)
                   .arg(f.allFromRequestNs)
                   .arg(f.allFromAnswerNs)
                   .arg(f.longestTurnNs));
    }
    // The server lives in this process, so its copy of the answer would otherwise be counted as
    // memory the module kept.
    stage.server.dropAnswer();
    report(QStringLiteral("rss-after %1").arg(trimmedResidentKiB()));
    return 0;
}

int WireListBench::runDriver(const Options& options, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    BenchTable table(
        QStringLiteral("bench_wirelist: the list answer over loopback through the HTTP library"));
    table.setHeader({QStringLiteral("entries"), QStringLiteral("run"),
                     QStringLiteral("first screen after the answer (first fill / worst)"),
                     QStringLiteral("first screen from the request"),
                     QStringLiteral("all rows after the answer / from the request"),
                     QStringLiteral("longest turn"), QStringLiteral("memory kept")});
    BenchTable library(
        QStringLiteral("bench_wirelist: the library alone, the same answers, request to callback"));
    library.setHeader({QStringLiteral("entries"), QStringLiteral("run"),
                       QStringLiteral("callback (first answer / worst)"), QStringLiteral("longest turn")});
    bool failed = false;
    for (int size : options.sizes) {
        // Measured once for each size, as it does not depend on the run, and shared by all runs of
        // that size.
        const qint64 anchorKiB = anchorAddedKiB(size, options.capSeconds);
        for (int runIndex = 1; runIndex <= options.runs; ++runIndex) {
            std::printf("bench_wirelist: %d entries, run %d\n", size, runIndex);
            std::fflush(stdout);
            QStringList arguments = {QStringLiteral("--child-size=%1").arg(size),
                                     QStringLiteral("--refills=%1").arg(options.refills),
                                     QStringLiteral("--cap-seconds=%1").arg(options.capSeconds)};
            if (!options.pictures)
                arguments.append(QStringLiteral("--pictures=none"));
            const auto ignore = [](const QStringList&) {};
            // The cap here is for the child's whole life, while inside it the same number of
            // seconds is allowed to each single fill.
            const RunFigures run = readRun(CappedChild::run(arguments, options.capSeconds * 1000, ignore));
            failed = failed || run.stopped;
            table.addCells(rowOf(size, runIndex, run, anchorKiB));
            // A second child with the same size and refills, so the library's row is timed on the
            // same answers as the module's.
            library.addCells(
                libraryRow(size, runIndex,
                           CappedChild::run(arguments + QStringList{QStringLiteral("--library-only")},
                                            options.capSeconds * 1000, ignore)));
        }
    }
    addNotes(table, options.refills);
    if (!options.pictures)
        table.addNote(QStringLiteral("pictures: none (the entries' addresses left empty)."));
    else
        table.addNote(
            QStringLiteral("pictures: every entry's address on a loopback port where nothing listens."));
    table.print();
    library.addNote(
        QStringLiteral("a requester of the library on its own, in a process without the module: from "
                       "request() to the callback, and the longest gap between event-loop turns."));
    library.print();
    // Only a module run that was stopped or failed gives 1; a missed goal shows in the table and
    // leaves the exit code at 0.
    return failed ? 1 : 0;
}
