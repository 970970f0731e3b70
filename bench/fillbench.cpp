/*
 * Measures how fast the dialog shows a message list, how long that blocks the event loop and how
 * much memory stays in use. One program plays three roles, chosen by its options: the driver
 * starts a fresh child for each size, that child fills the real dialog, and from 10 000 entries
 * another child fills a plain list view for comparison. The children print their figures as lines
 * starting with "@", which the driver reads by position, so both ends must change together. The
 * driver then turns the figures into one table with verdicts.
 */
#include "fillbench.h"

#include "anchormodel.h"
#include "benchdata.h"
#include "benchtable.h"
#include "cappedchild.h"
#include "coinnotedlg.h"
#include "coinnotelist.h"
#include "coinnotemgr.h"
#include "fakenetrove.h"
#include "fillwatch.h"
#include "fontbaseline.h"
#include "managerfixture.h"
#include "privatebenchenvironment.h"
#include "residentmemory.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Goals: the first screen within 50 ms, every row measured in half the time of measuring the texts, no
// turn longer than a 60 Hz frame, and the memory kept within 1.3 times what a plain list view keeps for the
// same records.
constexpr qint64 firstScreenGoalNs = 50000000;
constexpr double ratioGoal = 0.5;
constexpr qint64 stallGoalNs = 16000000;
constexpr double memoryGoalOfAnchor = 1.3;
// The sizes the goals are set for.
constexpr int goalsFrom = 10000;
// Only this exact size gets a memory verdict; other sizes from 10 000 up show the ratio to the
// anchor without one.
constexpr int memoryGoalAt = 100000;
// Rows with a picture on disk; the rest never reach the screen here.
constexpr int avatarFiles = 100;
// The list the dialog holds before the measured fills: fonts, styles and the first row made once.
constexpr int warmUpEntries = 10;
// A child cannot outlive a driver that died; its own limit is far past any cap.
constexpr int childLimitMs = 30 * 60 * 1000;

// Standard output is a pipe here and would be buffered in blocks. Without the flush the driver
// would see no report in time and stop a healthy child at the cap.
void report(const QString& line) {
    std::printf("@%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Takes the list by value, so the caller's order survives the sort. An even count gives the mean
// of the middle two, so 10, 20, 40 and 50 give 30. An empty list gives -1, which the table code
// tests for before it formats or divides.
double median(QList<qint64> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int mid = values.size() / 2;
    return values.size() % 2 ? double(values.at(mid)) : (values.at(mid - 1) + values.at(mid)) / 2.0;
}

QString mib(qint64 kib) {
    return QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 2);
}

// What one child reported for its size.
struct SizeFigures {
    int size = 0;
    int fillsAsked = 0;
    // Filled together with allRowsNs, and only by fills that were shown, so the two lists have the
    // same length and the table counts finished fills by this one.
    QList<qint64> rowsShownNs;
    QList<qint64> allRowsNs;
    // Reported before each fill starts, so this list can be one longer than rowsShownNs when a
    // fill does not end.
    QList<qint64> baselineNs;
    qint64 longestStallNs = 0;
    // The figures that start at -1 keep that value when the child never reported them, and the
    // table then shows a dash or leaves the comparison out.
    qint64 residentBeforeKiB = -1;
    qint64 residentAfterKiB = -1;
    qint64 sameRefillNs = -1;
    qint64 sameRefillStallNs = -1;
    CappedChild::Outcome outcome;
    // The plain list view with the same records.
    qint64 anchorShownNs = -1;
    qint64 anchorStallNs = -1;
    qint64 anchorAddedKiB = -1;
};

// One fill as the child makes it: the input built ahead, the start that the watch calls from the loop.
struct PreparedFill {
    int serial = 0;
    // Only one of replyText and records is filled, depending on the path; texts is filled for
    // both, as the watch and the baseline need it.
    QString replyText;
    QList<CoinNoteInfo> records;
    QStringList texts;
};

} // namespace

// Unknown options are ignored. Numbers that cannot be read convert to 0 and then meet the lower
// bounds below: "--fills=abc" gives 0, which means the default for the size, and
// "--cap-seconds=abc" gives 1.
FillBench::Options FillBench::parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Everything after the first "=", so "--sizes=10,100" gives "10,100"; an option without
        // "=" gives an empty value.
        const QString value = arg.section(QLatin1Char('='), 1);
        if (arg.startsWith(QLatin1String("--sizes="))) {
            options.sizes = benchdata::sizesFrom(value);
        } else if (arg.startsWith(QLatin1String("--fills="))) {
            options.fills = std::max(0, value.toInt());
        } else if (arg.startsWith(QLatin1String("--cap-seconds="))) {
            options.capSeconds = std::max(1, value.toInt());
        } else if (arg.startsWith(QLatin1String("--child-size="))) {
            options.childSize = std::max(0, value.toInt());
        } else if (arg == QLatin1String("--anchor")) {
            options.anchor = true;
        } else if (arg == QLatin1String("--help")) {
            std::printf(
                "options: --sizes=10,100,1000,10000,100000  --fills=N (per size; default 20/10/5/3/2)  "
                "--cap-seconds=60 (the longest one fill may take)\n");
            std::exit(0);
        }
    }
    return options;
}

// Larger lists get fewer fills to keep the run short; 5000 entries get 3. The driver passes the
// resolved number on as --fills, so the child takes the first branch and both agree on the count.
int FillBench::fillsFor(const Options& options, int size) {
    if (options.fills > 0)
        return options.fills;
    return size <= 10 ? 20 : size <= 100 ? 10 : size <= 1000 ? 5 : size <= 10000 ? 3 : 2;
}

// A child size above 0 makes this process a child; --anchor matters only together with it.
int FillBench::main(Path path, int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (options.childSize > 0)
        return options.anchor ? runAnchor(options, argc, argv) : runChild(path, options, argc, argv);
    return runDriver(path, options, argc, argv);
}

// Reports rss-before, then a baseline and a fill line for each serial, with rss-after following
// the first fill, and at last same and done. The exit code is 1 as soon as a fill is not shown,
// and the remaining reports are then left out.
int FillBench::runChild(Path path, const Options& options, int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    ManagerFixture fixture;
    const int size = options.childSize;
    fixture.writeAvatars(std::min(size, avatarFiles));
    CoinNoteDlg* dialog = fixture.dialog();
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        qFatal("the dialog was never exposed");
    const QListView* list = fixture.list();
    FakeNetrove& net = FakeNetrove::instance();

    // Builds one fill's input outside the timed part. On the reply path it also has the manager
    // ask for the list, so that a request is waiting for runFill to answer; each reply therefore
    // needs a prepare of its own, directly before it.
    const auto prepare = [&](int count, int serial) {
        PreparedFill fill;
        fill.serial = serial;
        if (path == Path::ListReply) {
            fill.replyText = benchdata::listReplyText(count, serial);
            // A fresh double for every reply, so its bookkeeping of earlier calls does not grow.
            net.reset();
            net.setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
            fixture.manager()->getAllCoinNote();
        } else {
            fill.records = fixture.records(count, serial);
        }
        fill.texts = benchdata::shownTexts(count, serial);
        return fill;
    };
    const auto runFill = [&](const PreparedFill& fill) {
        // The garbage the input's making left (a JSON object per entry) is the allocator's to sort out
        // before the clock starts, not in the module's first turn.
        malloc_trim(0);
        // Only this call is timed: the delivery of the reply text on one path, the call of
        // setMessageList on the other. The watch makes it, so that its clock starts with it.
        const std::function<void()> start = [&] {
            if (path == Path::ListReply)
                net.completeRequest(0, 0, fill.replyText);
            else
                dialog->setMessageList(fill.records);
        };
        // The count and the first text tell when the first screen is up; the last argument tells
        // when the whole list is done, which is when no height is an estimate any more. The text
        // list must not be empty, which holds because the warm-up and the child size are both
        // above 0.
        const auto* rows = qobject_cast<const CoinNoteList*>(list);
        return FillWatch::run(list, fill.texts.size(), fill.texts.first(), start, childLimitMs,
                              [rows] { return rows->estimatedHeights() == 0; });
    };

    // Serial 0 belongs to the warm-up alone. The measured fills start at 1, so a row left from the
    // warm-up never passes for one of theirs.
    if (!runFill(prepare(warmUpEntries, 0)).shown)
        qFatal("the warm-up list was never shown");

    const int fills = fillsFor(options, size);
    // Before the input exists: what the module keeps of it counts, the caller's copy is dropped below.
    report(QStringLiteral("rss-before %1").arg(trimmedResidentKiB()));
    PreparedFill next = prepare(size, 1);
    // The first input is made above, right after the memory figure; the loop makes the later ones
    // itself.
    for (int serial = 1; serial <= fills; ++serial) {
        if (serial > 1)
            next = prepare(size, serial);
        // Measures the very texts the fill is about to show, so the ratio compares equal work. The
        // report also restarts the driver's cap, which keeps the making of the input and the
        // baseline out of the fill's time.
        report(QStringLiteral("baseline %1 %2").arg(serial).arg(fontbaseline::measureNs(next.texts)));
        const FillWatch::Result result = runFill(next);
        // The driver reads these by position: 1 is the serial, 2 the shown flag, 3 the first
        // screen, 4 the stall and 6 all rows. It leaves out the turns at 5, but removing them
        // would shift the last figure.
        report(QStringLiteral("fill %1 %2 %3 %4 %5 %6")
                   .arg(serial)
                   .arg(result.shown ? 1 : 0)
                   .arg(result.rowsShownNs)
                   .arg(result.longestStallNs)
                   .arg(result.turns)
                   .arg(result.allRowsNs));
        if (!result.shown)
            return 1;
        if (serial == 1) {
            // Only what the module keeps counts: the input and the double's records of the calls go first.
            next = PreparedFill();
            net.reset();
            report(QStringLiteral("rss-after %1").arg(trimmedResidentKiB()));
        }
    }

    // The same list again, as a room's notification brings it: shown once the list has compared it.
    const PreparedFill same = prepare(size, fills);
    auto* rows = qobject_cast<CoinNoteList*>(fixture.list());
    bool compared = false;
    malloc_trim(0);
    // Connected after the last fill has ended, so that the signals of the earlier lists do not set
    // the flag.
    QObject::connect(rows, &CoinNoteList::sglListShown, rows, [&compared] { compared = true; });
    // The screen does not change, so no row's text could tell when this is over. The flag stands
    // in for it, and rowsShownNs holds the time until the signal.
    const FillWatch::Result again = FillWatch::runUntil([&compared] { return compared; },
                                                        [&] {
                                                            if (path == Path::ListReply)
                                                                net.completeRequest(0, 0, same.replyText);
                                                            else
                                                                dialog->setMessageList(same.records);
                                                        },
                                                        childLimitMs);
    report(QStringLiteral("same %1 %2").arg(again.rowsShownNs).arg(again.longestStallNs));
    // The driver has no case for this line; it only restarts the cap, which gives the teardown a
    // full span of its own.
    report(QStringLiteral("done"));
    return 0;
}

// Gives the reference for memory and speed: the same records in a plain view, with a warm-up of
// the same size and the memory read at the same points as in runChild.
int FillBench::runAnchor(const Options& options, int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    ManagerFixture fixture;
    QWidget window;
    window.resize(430, 500);
    auto* view = new QListView(&window);
    view->setGeometry(1, 120, 428, 379);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The model belongs to the view and the view to the window, so all of them go when the window
    // leaves scope.
    auto* model = new AnchorModel(view);
    view->setModel(model);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the anchor was never exposed");
    const auto fillWith = [&](int count, int serial) {
        // Moved into the model below, so that no second copy of the records is counted in the
        // memory.
        QVector<CoinNoteInfo> input = fixture.records(count, serial).toVector();
        // Only the row count tells the new list from the old, so the measured size must differ
        // from the 10 warm-up rows. The driver keeps to this by asking for an anchor from 10 000
        // entries only.
        return FillWatch::runUntil(
            [&] { return model->rowCount() == count && view->visualRect(model->index(0, 0)).isValid(); },
            [&] { model->setRecords(std::move(input)); }, childLimitMs);
    };
    fillWith(warmUpEntries, 0);
    report(QStringLiteral("rss-before %1").arg(trimmedResidentKiB()));
    const FillWatch::Result result = fillWith(options.childSize, 1);
    // The third figure is the whole resident memory; the driver subtracts rss-before from it.
    report(QStringLiteral("anchor %1 %2 %3")
               .arg(result.rowsShownNs)
               .arg(result.longestStallNs)
               .arg(trimmedResidentKiB()));
    return result.shown ? 0 : 1;
}

// Needs no window of its own, as all the filling happens in children. The exit code is 1 when a
// dialog child failed by itself; a missed goal or a stopped child shows in the table only.
int FillBench::runDriver(Path path, const Options& options, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool viaReply = path == Path::ListReply;
    const QString name = viaReply ? QStringLiteral("bench_listreply") : QStringLiteral("bench_refill");
    // Widened before the multiplication: 60 s are 60 000 000 000 ns, far more than an int holds.
    const qint64 capNs = qint64(options.capSeconds) * 1000000000;
    bool failed = false;

    QList<SizeFigures> figures;
    for (int size : options.sizes) {
        SizeFigures f;
        f.size = size;
        f.fillsAsked = fillsFor(options, size);
        std::printf("%s: %d entries, %d fills\n", qPrintable(name), size, f.fillsAsked);
        std::fflush(stdout);
        const QStringList arguments = {QStringLiteral("--child-size=%1").arg(size),
                                       QStringLiteral("--fills=%1").arg(f.fillsAsked)};
        // The callback runs only inside this call, so it may hold f by reference. Missing fields
        // read as empty strings and convert to 0, and kinds without a case here are ignored.
        f.outcome = CappedChild::run(arguments, options.capSeconds * 1000, [&f](const QStringList& r) {
            const QString kind = r.value(0);
            if (kind == QLatin1String("rss-before")) {
                f.residentBeforeKiB = r.value(1).toLongLong();
            } else if (kind == QLatin1String("rss-after")) {
                f.residentAfterKiB = r.value(1).toLongLong();
            } else if (kind == QLatin1String("same")) {
                f.sameRefillNs = r.value(1).toLongLong();
                f.sameRefillStallNs = r.value(2).toLongLong();
            } else if (kind == QLatin1String("baseline")) {
                f.baselineNs.append(r.value(2).toLongLong());
            } else if (kind == QLatin1String("fill") && r.value(2) == QLatin1String("1")) {
                const qint64 rowsNs = r.value(3).toLongLong();
                const qint64 stallNs = r.value(4).toLongLong();
                const qint64 allNs = r.value(6).toLongLong();
                // A fill whose shown flag is not 1 never gets here, so it lowers the "n of m"
                // count and leaves the medians alone.
                f.rowsShownNs.append(rowsNs);
                f.allRowsNs.append(allNs);
                f.longestStallNs = std::max(f.longestStallNs, stallNs);
                std::printf("  fill %s: first screen in %s, all rows in %s, longest stall %s\n",
                            qPrintable(r.value(1)), qPrintable(BenchTable::formatNs(rowsNs)),
                            qPrintable(BenchTable::formatNs(allNs)),
                            qPrintable(BenchTable::formatNs(stallNs)));
                std::fflush(stdout);
            }
        });
        // Tested first, because a stopped child also has the exit code -1 and would otherwise
        // count as failed.
        if (f.outcome.stopped)
            std::printf("  stopped: a fill did not end within %d s\n", options.capSeconds);
        else if (f.outcome.exitCode != 0)
            failed = true;
        if (size >= goalsFrom) {
            qint64 before = -1;
            // A separate process, so that the memory the dialog's child took does not blur the
            // anchor's figure. It gets the same size and the same cap.
            CappedChild::run(arguments + QStringList{QStringLiteral("--anchor")}, options.capSeconds * 1000,
                             [&f, &before](const QStringList& r) {
                                 if (r.value(0) == QLatin1String("rss-before")) {
                                     before = r.value(1).toLongLong();
                                 } else if (r.value(0) == QLatin1String("anchor")) {
                                     f.anchorShownNs = r.value(1).toLongLong();
                                     f.anchorStallNs = r.value(2).toLongLong();
                                     f.anchorAddedKiB = before >= 0 ? r.value(3).toLongLong() - before : -1;
                                 }
                             });
        }
        figures.append(f);
    }

    BenchTable table(
        QStringLiteral("%1: %2 to rows shown, dialog shown (median of the fills; stall: worst fill)")
            .arg(name, viaReply ? QStringLiteral("list reply text") : QStringLiteral("setMessageList")));
    table.setHeader({QStringLiteral("entries"), QStringLiteral("fills"), QStringLiteral("first screen"),
                     QStringLiteral("all rows"), QStringLiteral("text baseline"), QStringLiteral("ratio"),
                     QStringLiteral("longest stall"), QStringLiteral("memory added"),
                     QStringLiteral("same list again (stall)"),
                     QStringLiteral("anchor: shown / stall / memory")});
    const QString cap = QStringLiteral("%1 s").arg(options.capSeconds);
    for (const SizeFigures& f : figures) {
        const bool stopped = f.outcome.stopped;
        // Each median is -1 when no fill gave a figure, hence the checks for 0 or more below.
        const double first = median(f.rowsShownNs);
        const double rows = median(f.allRowsNs);
        const double baseline = median(f.baselineNs);
        const bool hasGoals = f.size >= goalsFrom;
        const bool hasMemoryGoal = f.size == memoryGoalAt && f.anchorAddedKiB > 0;

        QString fills = QStringLiteral("%1 of %2").arg(f.rowsShownNs.size()).arg(f.fillsAsked);
        QString firstCell = first >= 0 ? BenchTable::formatNs(first) : QStringLiteral("-");
        QString rowsCell = rows >= 0 ? BenchTable::formatNs(rows) : QStringLiteral("-");
        QString ratioCell = QStringLiteral("-");
        QString stallCell =
            f.rowsShownNs.isEmpty() ? QStringLiteral("-") : BenchTable::formatNs(f.longestStallNs);
        QString memoryCell = QStringLiteral("-");
        bool ratioMet = false;
        bool stallMet = !stopped && !f.rowsShownNs.isEmpty() && f.longestStallNs <= stallGoalNs;
        bool memoryMet = false;

        if (!stopped && f.outcome.exitCode != 0)
            fills += QStringLiteral(", failed");
        if (stopped) {
            fills += QStringLiteral(", stopped");
            // No report came for the whole cap, so the table can only give a lower bound, and
            // stallMet is already false.
            stallCell = QStringLiteral("> %1").arg(cap);
            if (f.rowsShownNs.isEmpty()) {
                rowsCell = QStringLiteral("> %1 (stopped)").arg(cap);
                // With no finished fill the ratio is a lower bound as well: a cap of 60 s over a
                // baseline of 2 s gives more than 30 times.
                if (baseline > 0)
                    ratioCell = QStringLiteral("> %1").arg(BenchTable::formatRatio(capNs / baseline));
            }
        }
        // Fills that ended before a stop still give a ratio, but the goal then counts as missed.
        // For example, 300 ms for all rows over a baseline of 800 ms is 0.375, which meets the 0.5
        // goal if nothing was stopped.
        if (rows >= 0 && baseline > 0) {
            ratioCell = BenchTable::formatRatio(rows / baseline);
            ratioMet = !stopped && rows / baseline <= ratioGoal;
        }
        if (f.residentBeforeKiB >= 0 && f.residentAfterKiB >= 0) {
            const qint64 added = f.residentAfterKiB - f.residentBeforeKiB;
            memoryCell = mib(added);
            // An anchor figure of 0 or less cannot serve as a reference, so it neither passes the
            // goal nor divides. With 12 MiB added against the anchor's 10 MiB the ratio is 1.2,
            // within 1.3.
            memoryMet = f.anchorAddedKiB > 0 && added <= memoryGoalOfAnchor * f.anchorAddedKiB;
            if (f.anchorAddedKiB > 0)
                memoryCell += QStringLiteral(", %1 of the anchor's")
                                  .arg(BenchTable::formatRatio(double(added) / f.anchorAddedKiB));
        } else if (f.residentBeforeKiB >= 0 && f.outcome.residentAtStopKiB >= 0) {
            // Reached when the child was stopped before its first fill ended. This figure is
            // rougher than the other, as it still includes the fill's input and memory that was
            // not trimmed.
            memoryCell =
                QStringLiteral("%1 when stopped").arg(mib(f.outcome.residentAtStopKiB - f.residentBeforeKiB));
        }

        QString sameCell = f.sameRefillNs >= 0
                               ? QStringLiteral("%1 (%2)").arg(BenchTable::formatNs(f.sameRefillNs),
                                                               BenchTable::formatNs(f.sameRefillStallNs))
                               : QStringLiteral("-");
        if (f.size >= 1000 && first >= 0) {
            // The verdict goes by the slowest fill, while the cell shows the median, so a good
            // median can stand beside a MISS. The list is not empty here, since first would be -1
            // otherwise.
            const qint64 worst = *std::max_element(f.rowsShownNs.cbegin(), f.rowsShownNs.cend());
            firstCell += QStringLiteral(" (<= 50 ms: %1)")
                             .arg(BenchTable::verdict(!stopped && worst <= firstScreenGoalNs));
        }
        // The verdicts are appended last, after the stopped and failed cases above have settled
        // both the cells and the flags.
        if (hasGoals) {
            ratioCell += QStringLiteral(" (<= 0.5x: %1)").arg(BenchTable::verdict(ratioMet));
            stallCell += QStringLiteral(" (<= 16 ms: %1)").arg(BenchTable::verdict(stallMet));
            if (f.sameRefillNs >= 0)
                sameCell += QStringLiteral(" (<= 16 ms: %1)")
                                .arg(BenchTable::verdict(f.sameRefillStallNs <= stallGoalNs));
        }
        if (hasMemoryGoal)
            memoryCell += QStringLiteral(" (<= 1.3x: %1)").arg(BenchTable::verdict(memoryMet));
        const QString anchorCell =
            f.anchorShownNs >= 0 ? QStringLiteral("%1 / %2 / %3")
                                       .arg(BenchTable::formatNs(f.anchorShownNs),
                                            BenchTable::formatNs(f.anchorStallNs), mib(f.anchorAddedKiB))
                                 : QStringLiteral("-");
        // The ten cells follow the order of the header set above; a new column needs a change in
        // both places.
        table.addCells({QString::number(f.size), fills, firstCell, rowsCell,
                        baseline >= 0 ? BenchTable::formatNs(baseline) : QStringLiteral("-"), ratioCell,
                        stallCell, memoryCell, sameCell, anchorCell});
    }
    table.addNote(QStringLiteral("first screen: from the %1 to the first event-loop turn at which the list "
                                 "holds every item and its first "
                                 "item's row shows the new list's first text (worst fill against the goal); "
                                 "all rows: to the first turn at which every item's height is measured.")
                      .arg(viaReply ? QStringLiteral("reply's delivery to the manager's handler")
                                    : QStringLiteral("call of setMessageList")));
    table.addNote(QStringLiteral("text baseline: the same texts measured with QFontMetrics::boundingRect at "
                                 "%1 px, word wrap, 12 px font.")
                      .arg(fontbaseline::wrapWidth));
    table.addNote(
        QStringLiteral("longest stall: the longest gap between event-loop turns from that start to three "
                       "turns after every row was measured (the replaced rows' deletion and the paint)."));
    table.addNote(
        QStringLiteral("memory added: resident memory (after malloc_trim) after the first fill, its input "
                       "dropped, minus before the input was made; the dialog held %1 rows before.")
            .arg(warmUpEntries));
    table.addNote(
        QStringLiteral("same list again: the last list once more, to the list's signal that it compared "
                       "it (nothing on screen changes)."));
    table.addNote(QStringLiteral("anchor (from 10 000): a QListView over a model holding the same records, "
                                 "heights measured with QFontMetrics when the view asks, the standard "
                                 "delegate drawing; memory counted as above, the records handed over."));
    table.addNote(
        QStringLiteral("stopped: a fill that did not end within %1 was stopped with its process.").arg(cap));
    if (!viaReply)
        table.addNote(QStringLiteral("goals: those of the list reply, whose path holds this refill."));
    table.print();
    return failed ? 1 : 0;
}
