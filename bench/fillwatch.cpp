#include "fillwatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QTimer>

#include <algorithm>

namespace {

// Turns run after the rows are shown: the old rows' deferred deletion and the first paint of the new ones
// are posted during the fill and handled in the next turn; the rest is margin.
constexpr int settleTurns = 3;

} // namespace

QString FillWatch::shownText(const QString& msg) {
    // The row's own rule, emoji kept whole.
    constexpr int maxLength = 400;
    if (msg.size() <= maxLength)
        return msg;
    int cut = maxLength - 3;
    if (msg.at(cut - 1).isHighSurrogate())
        --cut;
    return msg.left(cut) + QStringLiteral("...");
}

bool FillWatch::rowsShown(const QListView* list, int count, const QString& firstText) {
    // A list that changes its items over several turns holds its last picture until they are all in.
    if (list->model()->rowCount() != count || count == 0 || !list->updatesEnabled())
        return false;
    const QWidget* row = list->indexWidget(list->model()->index(0, 0));
    const QLabel* message = row ? row->findChild<QLabel*>(QStringLiteral("lbMsg")) : nullptr;
    return message && message->text() == firstText;
}

FillWatch::Result FillWatch::run(const QListView* list, int count, const QString& firstText,
                                 const std::function<void()>& start, int limitMs,
                                 const std::function<bool()>& settled) {
    return runUntil([list, count, firstText] { return rowsShown(list, count, firstText); }, start, limitMs,
                    settled);
}

FillWatch::Result FillWatch::runUntil(const std::function<bool()>& shown, const std::function<void()>& start,
                                      int limitMs, const std::function<bool()>& settled) {
    Result result;
    QEventLoop loop;
    QElapsedTimer clock;
    bool started = false;
    qint64 lastTurn = 0;
    int turnsAfterShown = 0;

    // A zero-interval timer fires once per turn of the loop, so the gaps between its shots are the stretches
    // in which the GUI thread handled nothing else.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        if (!started)
            return;
        const qint64 now = clock.nsecsElapsed();
        result.longestStallNs = std::max(result.longestStallNs, now - lastTurn);
        lastTurn = now;
        ++result.turns;
        if (!result.shown) {
            if (shown()) {
                result.shown = true;
                result.rowsShownNs = now;
            } else if (now > qint64(limitMs) * 1000000) {
                loop.quit();
            }
            return;
        }
        if (result.allRowsNs < 0) {
            if (!settled || settled())
                result.allRowsNs = now;
            else if (now > qint64(limitMs) * 1000000)
                loop.quit();
            return;
        }
        if (++turnsAfterShown >= settleTurns)
            loop.quit();
    });
    // Started from the loop, as a reply would arrive; the clock starts before it, so the first gap holds
    // all the work the start does before returning.
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        started = true;
        start();
    });
    probe.start();
    loop.exec();
    return result;
}
