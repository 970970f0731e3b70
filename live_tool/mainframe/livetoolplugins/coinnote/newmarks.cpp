#include "newmarks.h"
#include "coinnoteclock.h"
#include "coinnoteitemwdg.h"
#include "listmatch.h"
#include "shownrecords.h"

#include <QAbstractScrollArea>
#include <QEvent>

NewMarks::NewMarks(QAbstractScrollArea* view)
    : view(view) {
    view->installEventFilter(this);
}

void NewMarks::viewChanged() {
    arrived = 0;
    refreshRows();
}

void NewMarks::listShown(const QList<CoinNoteInfo>& now, const QList<CoinNoteInfo>& before,
                         const ListMatch& match) {
    arrived = 0;
    // The records the match kept by id: only those that went can take a mark with them.
    if (!marks.isEmpty()) {
        for (int i = 0; i < before.size(); ++i) {
            if (!match.isKept(i))
                marks.remove(before.at(i).msgId);
        }
    }
    int added = 0;
    for (int j = 0; j < now.size(); ++j)
        added += match.keptRecordOf(j) < 0 ? 1 : 0;
    // The first list, or one that brings more at once than arrive between two lists (another room, a list
    // seen anew), is where the streamer starts from; it also keeps the marking within a turn.
    if (seenAList && added <= maxArrivals) {
        for (int j = 0; j < now.size(); ++j) {
            if (match.keptRecordOf(j) < 0)
                marks.insert(now.at(j).msgId, -1);
        }
        arrived = added;
    }
    seenAList = true;
    refreshRows();
}

void NewMarks::viewAt(const ShownRecords& shown, int top, int height) {
    inView.clear();
    if (!marks.isEmpty() && !shown.records.isEmpty() && height > 0) {
        const int bottom = top + height;
        for (int i = shown.recordAtY(top); i < shown.records.size() && shown.tops.at(i) < bottom; ++i) {
            // Seen once most of it is in view, or it fills the view: a row that only peeks in is not.
            const int visible = qMin(bottom, shown.tops.at(i + 1)) - qMax(top, shown.tops.at(i));
            const QString& id = shown.records.at(i).msgId;
            if (marks.contains(id) && (2 * visible >= shown.heights.at(i) || visible >= height))
                inView.append(id);
        }
    }
    updateTimes();
}

bool NewMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateTimes();
    return QObject::eventFilter(watched, event);
}

void NewMarks::updateTimes() {
    const bool shows = view->isVisible();
    const qint64 now = CoinNoteClock::current().nowMs();
    for (auto mark = marks.begin(); mark != marks.end(); ++mark) {
        // In view on end: leaving the view or closing the window starts the second again.
        if (!shows || !inView.contains(mark.key()))
            mark.value() = -1;
        else if (mark.value() < 0)
            mark.value() = now;
    }
    if (shows && !inView.isEmpty())
        scheduleExpiry(now + seenAfterMs);
}

void NewMarks::scheduleExpiry(qint64 due) {
    // One call waits at a time, for the earliest mark; it asks for the next when it runs.
    if (expiryDue >= 0 && expiryDue <= due)
        return;
    expiryDue = due;
    const qint64 wait = due - CoinNoteClock::current().nowMs();
    CoinNoteClock::current().callAfter(int(qMax<qint64>(0, wait)), this, [this]() { expire(); });
}

void NewMarks::expire() {
    expiryDue = -1;
    const qint64 now = CoinNoteClock::current().nowMs();
    qint64 next = -1;
    bool cleared = false;
    for (auto mark = marks.begin(); mark != marks.end();) {
        if (mark.value() >= 0 && now - mark.value() >= seenAfterMs) {
            inView.removeOne(mark.key());
            mark = marks.erase(mark);
            cleared = true;
            continue;
        }
        if (mark.value() >= 0 && (next < 0 || mark.value() + seenAfterMs < next))
            next = mark.value() + seenAfterMs;
        ++mark;
    }
    if (next >= 0)
        scheduleExpiry(next);
    if (cleared)
        refreshRows();
}

void NewMarks::refreshRows() {
    // Only the rows on the viewport carry a record; the pool's hidden ones are set again when attached.
    const QList<CoinNoteItemWdg*> rows =
        view->viewport()->findChildren<CoinNoteItemWdg*>(QString(), Qt::FindDirectChildrenOnly);
    for (CoinNoteItemWdg* row : rows)
        row->setNewMark(isNew(row->msgId()));
}
