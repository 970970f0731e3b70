#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QListView;

// Runs one fill of a shown list inside a real event loop and watches it as the streamer would: how long
// until the new rows are shown, and the longest stretch without an event-loop turn. "Shown" holds for any
// way of filling the list, in one call or spread over turns: the list holds all items and its first item
// carries a row whose "lbMsg" reads the new list's first text (every list's texts differ, so a row left
// from an earlier list never counts).
class FillWatch {
public:
    struct Result {
        bool shown = false;
        // From the start of the fill to the first turn that finds the rows shown.
        qint64 rowsShownNs = -1;
        // From the start of the fill to the first turn at which every row's height is measured (a list that
        // shows its first screen first measures the rest on later turns).
        qint64 allRowsNs = -1;
        // The longest gap between turns, from the start of the fill to a few turns after every row was
        // measured, so that the deletions and the paint the fill left behind count too.
        qint64 longestStallNs = 0;
        int turns = 0;
    };

    // A message as a row shows it: longer than 400 characters, its first 397 and "...".
    static QString shownText(const QString& msg);
    static bool rowsShown(const QListView* list, int count, const QString& firstText);

    // Starts the fill (`start`, e.g. delivering the list reply) from the event loop, then runs the loop until
    // the rows are shown and have settled. Gives up at the first turn after `limitMs` without the rows; a
    // fill that never returns to the loop cannot be stopped here.
    // `settled`, when given, tells when every row is measured; the loop runs on until then.
    static Result run(const QListView* list, int count, const QString& firstText,
                      const std::function<void()>& start, int limitMs,
                      const std::function<bool()>& settled = {});
    // The same with any condition for "shown": a list that shows no change (an unchanged refill), or
    // another view.
    static Result runUntil(const std::function<bool()>& shown, const std::function<void()>& start,
                           int limitMs, const std::function<bool()>& settled = {});
};
