#include "coinnotelist.h"
#include "coinnoteitemwdg.h"
#include "coinnotelistaccessible.h"
#include "coinnoterowdelegate.h"

#include <QAccessible>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

// Each turn of a fill works for about this long, so the host's window stays responsive whatever the list's
// length (the view lays the items out again on the turn after, which takes its own few milliseconds).
constexpr qint64 sliceMs = 6;

// A list up to this long goes in within the call (a few hundred texts measure within one slice). A longer
// one goes over later turns from the start: the reply that brought it has already taken its share of this
// turn.
constexpr int immediateFillLimit = 300;
// ... provided the list it replaces is not so long that taking its items out would take a frame.
constexpr int immediateRemoveLimit = 3000;

// Rows kept beyond each edge of the viewport, so a small scroll finds its rows already made.
constexpr int rowsBeyondView = 2;

// Row widgets kept for reuse beyond the ones in use: about one screen.
constexpr int pooledRows = 12;

// The room one wheel notch may move at most, so a tall message can still be read whole.
constexpr int maxWheelStep = 80;

// Past this many records with the same id the rest count as new: duplicates are rare, and the search for a
// record's twin must stay short.
constexpr int maxTwinSearch = 16;

bool sameContent(const CoinNoteInfo& a, const CoinNoteInfo& b) {
    return a.coins == b.coins && a.msg == b.msg && a.userName == b.userName && a.avatarPath == b.avatarPath;
}

} // namespace

// One fill in progress: the new list, its match against the shown one, and how far each step got.
struct CoinNoteList::Fill {
    enum Stage { Index, Match, Measure, Runs, Plan, Remove, Insert, Layout, Finish };

    QList<CoinNoteInfo> list;
    // The list shown before, from the turn the new one takes its place until the fill's end disposes of it.
    QList<CoinNoteInfo> oldList;
    Stage stage = Index;
    int cursor = 0;

    // The shown records by id, in a flat open-addressed table (a few large blocks rather than a node per
    // record, which at 100 000 records costs a frame to free): per slot the first record of an id not yet
    // matched and the last; per record the next of the same id.
    QVector<int> slotFirst;
    QVector<int> slotLast;
    int slotMask = 0;
    QVector<int> nextOld;

    // The slot of an id: the one holding it, or the empty one where it would go.
    int slotOf(const QString& id, const QList<CoinNoteInfo>& shown) const {
        int slot = int(qHash(id) & uint(slotMask));
        while (slotLast.at(slot) >= 0 && shown.at(slotLast.at(slot)).msgId != id)
            slot = (slot + 1) & slotMask;
        return slot;
    }
    QVector<char> oldUsed;

    // Per new record: the shown record it keeps (or -1), whether that one's content differs, its height.
    QVector<int> source;
    QVector<char> changed;
    QVector<int> newHeights;

    // Per shown record: stays where it is; or its item, taken out to be put back elsewhere.
    QVector<char> keep;
    QVector<QListWidgetItem*> taken;
    QVector<int> removeOrder;
    QVector<int> tailNew;
    QVector<int> previous;
    QVector<int> toNew;
    bool clearAll = false;
    bool frozen = false;
    bool immediate = false;
    bool itemsChanged = false;
    bool laidOut = false;

    // Where the view was: the record at its top and how far into it, or at the end.
    int anchorNew = -1;
    int anchorOffset = 0;
    bool wasAtEnd = false;
    // The first new record added after every kept one, when some were kept; -1 for none.
    int addedAtEnd = -1;
    int firstNewKept = -1;

    // Ready for another list. The tables keep their memory: allocating them afresh costs their pages'
    // first touch, a frame's worth at 100 000 records.
    void reset(const QList<CoinNoteInfo>& next) {
        list = next;
        oldList = QList<CoinNoteInfo>();
        stage = Index;
        cursor = 0;
        removeOrder.clear();
        tailNew.clear();
        clearAll = frozen = immediate = itemsChanged = laidOut = false;
        anchorNew = -1;
        anchorOffset = 0;
        wasAtEnd = false;
        addedAtEnd = -1;
        firstNewKept = -1;
    }
};

CoinNoteList::CoinNoteList(QWidget* parent)
    : QListWidget(parent) {
    setItemDelegate(new CoinNoteRowDelegate(this));
    // By pixels, so a message taller than the view can be read whole; the top record is kept by hand.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CoinNoteListAccessible::install();

    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CoinNoteList::updateVisibleRows);
    connect(bar, &QScrollBar::rangeChanged, this, &CoinNoteList::updateVisibleRows);

    // The measuring row is made and exercised once on idle turns after the plugin started, so the fonts,
    // pictures and rich text a row needs are loaded before the first opening, without lengthening init.
    QTimer::singleShot(0, this, [this]() { warmUp(0); });
}

CoinNoteList::~CoinNoteList() {
    fill.reset();
    spareFill.reset();
    ++generation;
    // The view lets go of its row widgets while it goes; they are children of the viewport and go with it.
    if (auto* delegate = qobject_cast<CoinNoteRowDelegate*>(itemDelegate()))
        delegate->detach();
}

CoinNoteItemWdg* CoinNoteList::measuringRow() {
    if (!measureRow) {
        // Not a child (it must not count among the rows), so it gets the window's sheet itself; it measures
        // with the same fonts and padding as the rows the list shows.
        measureRow = std::make_unique<CoinNoteItemWdg>();
        measureRow->setObjectName(QStringLiteral("measureRow"));
        measureRow->setStyleSheet(window()->styleSheet());
        measureRow->ensurePolished();
        verticalScrollBar()->setSingleStep(qMax(1, wheelStep() / 3));
    }
    return measureRow.get();
}

void CoinNoteList::warmUp(int step) {
    // One piece per turn: the form, then a fill with Latin, CJK and emoji text and an amount, then a paint.
    switch (step) {
    case 0:
        measuringRow();
        break;
    case 1:
        measuringRow()->setItemData(QString(), QStringLiteral("观众 Viewer"),
                                    QStringLiteral("付费留言 paid message \U0001F389"), 12345);
        break;
    default:
        measuringRow()->grab();
        return;
    }
    QTimer::singleShot(0, this, [this, step]() { warmUp(step + 1); });
}

int CoinNoteList::wheelStep() const {
    const auto* message =
        measureRow ? measureRow->findChild<QLabel*>(QStringLiteral("lbMsg")) : static_cast<QLabel*>(nullptr);
    const int line = message ? message->fontMetrics().lineSpacing() : fontMetrics().lineSpacing();
    return qMin(3 * line, maxWheelStep);
}

void CoinNoteList::setMessageList(const QList<CoinNoteInfo>& list) {
    // A fill already changing items goes on to its end (the items match no list in between); this one
    // follows it.
    if (fill && fill->stage >= Fill::Remove) {
        disposer.dispose(queued);
        queued = list;
        hasQueued = true;
        return;
    }
    ++generation;
    hasQueued = false;
    disposer.dispose(queued);
    // An unfinished fill has changed no item yet: it starts again with this list, and the list it was
    // bringing goes like a replaced one.
    if (!fill)
        fill = spareFill ? std::move(spareFill) : std::make_unique<Fill>();
    disposer.dispose(fill->list);
    fill->reset(list);
    fill->immediate = list.size() <= immediateFillLimit && records.size() <= immediateRemoveLimit;
    if (fill->immediate) {
        runStep();
        finish();
        return;
    }
    scheduleStep();
}

void CoinNoteList::scheduleStep() {
    const quint64 current = generation;
    QTimer::singleShot(0, this, [this, current]() {
        if (current != generation || !fill)
            return; // a newer list took over
        if (fill->stage == Fill::Finish) {
            finish();
            return;
        }
        runStep();
        scheduleStep();
    });
}

void CoinNoteList::runStep() {
    QElapsedTimer clock;
    clock.start();
    const bool immediate = fill->immediate;
    // A slice may run several steps while time is left; a short list runs them all.
    while (fill->stage != Fill::Finish && !outOfTime(clock)) {
        bool done = false;
        switch (fill->stage) {
        case Fill::Index:
            done = stepIndex(clock);
            break;
        case Fill::Match:
            done = stepMatch(clock);
            break;
        case Fill::Measure:
            done = stepMeasure(clock);
            break;
        case Fill::Runs:
            done = stepRuns(clock);
            break;
        case Fill::Plan:
            plan();
            done = true;
            break;
        case Fill::Remove:
            done = stepRemove(clock);
            break;
        case Fill::Insert:
            done = stepInsert(clock);
            break;
        case Fill::Layout:
            // On a turn of its own: the view lays the new items out once, with the heights known.
            fill->oldList = std::exchange(records, fill->list);
            heights.swap(fill->newHeights);
            recomputeTops();
            fill->laidOut = true;
            if (fill->itemsChanged)
                doItemsLayout();
            done = true;
            break;
        case Fill::Finish:
            break;
        }
        if (!done)
            return;
        fill->cursor = 0;
        fill->stage = Fill::Stage(fill->stage + 1);
        if (immediate)
            continue;
        // Items go in on a turn of their own, and are laid out on another: back to back they would stall
        // twice as long.
        if (fill->stage == Fill::Remove || fill->stage == Fill::Layout || fill->stage == Fill::Finish)
            return;
    }
}

bool CoinNoteList::outOfTime(const QElapsedTimer& clock) const {
    return !fill->immediate && clock.elapsed() >= sliceMs;
}

bool CoinNoteList::stepIndex(const QElapsedTimer& clock) {
    Fill& f = *fill;
    if (f.cursor == 0) {
        f.nextOld.fill(-1, records.size());
        f.oldUsed.fill(0, records.size());
        int capacity = 16;
        while (capacity < 2 * records.size())
            capacity *= 2;
        f.slotMask = capacity - 1;
        f.slotFirst.fill(-1, capacity);
        f.slotLast.fill(-1, capacity);
    }
    for (; f.cursor < records.size(); ++f.cursor) {
        if ((f.cursor & 255) == 255 && outOfTime(clock))
            return false;
        const int slot = f.slotOf(records.at(f.cursor).msgId, records);
        if (f.slotFirst.at(slot) < 0)
            f.slotFirst[slot] = f.cursor;
        else
            f.nextOld[f.slotLast.at(slot)] = f.cursor;
        f.slotLast[slot] = f.cursor;
    }
    return true;
}

bool CoinNoteList::stepMatch(const QElapsedTimer& clock) {
    Fill& f = *fill;
    const int n = f.list.size();
    if (f.cursor == 0) {
        f.source.fill(-1, n);
        f.changed.fill(0, n);
        f.newHeights.fill(0, n);
    }
    for (; f.cursor < n; ++f.cursor) {
        if ((f.cursor & 255) == 255 && outOfTime(clock))
            return false;
        const CoinNoteInfo& info = f.list.at(f.cursor);
        if (records.isEmpty())
            continue;
        const int slot = f.slotOf(info.msgId, records);
        int& first = f.slotFirst[slot];
        if (first < 0)
            continue;
        // The first record of this id still free with the same content; else the first free one, changed.
        while (first >= 0 && f.oldUsed.at(first))
            first = f.nextOld.at(first);
        int same = -1;
        int steps = 0;
        for (int i = first; i >= 0 && steps < maxTwinSearch; i = f.nextOld.at(i), ++steps) {
            if (!f.oldUsed.at(i) && sameContent(records.at(i), info)) {
                same = i;
                break;
            }
        }
        const int taken = same >= 0 ? same : first;
        if (taken < 0)
            continue;
        f.oldUsed[taken] = 1;
        f.source[f.cursor] = taken;
        f.changed[f.cursor] = same < 0;
        if (same >= 0 || records.at(taken).msg == info.msg)
            f.newHeights[f.cursor] = heights.at(taken);
    }
    return true;
}

bool CoinNoteList::stepMeasure(const QElapsedTimer& clock) {
    Fill& f = *fill;
    CoinNoteItemWdg* measure = measuringRow();
    for (; f.cursor < f.list.size(); ++f.cursor) {
        if ((f.cursor & 15) == 15 && outOfTime(clock))
            return false;
        if (f.newHeights.at(f.cursor) == 0)
            f.newHeights[f.cursor] = measure->heightForMessage(f.list.at(f.cursor).msg);
    }
    return true;
}

bool CoinNoteList::stepRuns(const QElapsedTimer& clock) {
    // The kept records that stay in place: the longest run of them already in the new order (patience
    // sorting); every other kept record moves.
    Fill& f = *fill;
    const int n = f.list.size();
    if (f.cursor == 0)
        f.previous.fill(-1, n);
    for (; f.cursor < n; ++f.cursor) {
        if ((f.cursor & 1023) == 1023 && outOfTime(clock))
            return false;
        const int j = f.cursor;
        const int s = f.source.at(j);
        if (s < 0)
            continue;
        const auto at = std::lower_bound(f.tailNew.cbegin(), f.tailNew.cend(), s,
                                         [&f](int newIndex, int old) { return f.source.at(newIndex) < old; });
        const int length = int(at - f.tailNew.cbegin());
        f.previous[j] = length > 0 ? f.tailNew.at(length - 1) : -1;
        if (length == f.tailNew.size())
            f.tailNew.append(j);
        else
            f.tailNew[length] = j;
    }
    return true;
}

void CoinNoteList::plan() {
    Fill& f = *fill;
    const int n = f.list.size();
    const int oldCount = records.size();
    const QVector<int>& tailNew = f.tailNew;
    const QVector<int>& previous = f.previous;
    f.keep.fill(0, oldCount);
    for (int j = tailNew.isEmpty() ? -1 : tailNew.last(); j >= 0; j = previous.at(j))
        f.keep[f.source.at(j)] = 1;
    f.taken.fill(nullptr, oldCount);
    f.removeOrder.reserve(oldCount);
    for (int i = oldCount - 1; i >= 0; --i) {
        if (!f.keep.at(i))
            f.removeOrder.append(i);
    }
    f.clearAll = tailNew.isEmpty();

    // Where the view is now, to be found again in the new list.
    QScrollBar* bar = verticalScrollBar();
    if (oldCount > 0) {
        f.wasAtEnd = bar->value() >= bar->maximum();
        if (bar->value() > 0) {
            const int top = recordAtY(bar->value());
            f.anchorOffset = bar->value() - tops.at(top);
            QVector<int>& toNew = f.toNew;
            toNew.fill(-1, oldCount);
            for (int j = 0; j < n; ++j) {
                if (f.source.at(j) >= 0)
                    toNew[f.source.at(j)] = j;
            }
            f.anchorNew = toNew.at(top);
            if (f.anchorNew < 0) {
                // Gone or changed beyond recognition: its id nearest to where it was, else the same place.
                const QString& id = records.at(top).msgId;
                for (int j = 0; j < n; ++j) {
                    if (f.list.at(j).msgId != id)
                        continue;
                    if (f.anchorNew < 0 || qAbs(j - top) < qAbs(f.anchorNew - top))
                        f.anchorNew = j;
                    if (j >= top)
                        break;
                }
                if (f.anchorNew < 0) {
                    f.anchorNew = qMin(top, n - 1);
                    f.anchorOffset = 0;
                }
            }
        }
        int lastKept = -1;
        for (int j = 0; j < n; ++j) {
            if (f.source.at(j) >= 0)
                lastKept = j;
        }
        if (lastKept >= 0 && lastKept + 1 < n)
            f.addedAtEnd = lastKept + 1;
        // The first record the button counted, wherever it went.
        if (firstNew >= 0 && firstNew < oldCount) {
            for (int j = 0; j < n; ++j) {
                if (f.source.at(j) >= firstNew) {
                    f.firstNewKept = j;
                    break;
                }
            }
        }
    }
}

void CoinNoteList::freeze() {
    // Items change over several turns from here: the old picture stays until all of them are in and laid
    // out. A refill that changes no item never gets here and repaints nothing.
    Fill& f = *fill;
    f.itemsChanged = true;
    if (!f.immediate && !f.frozen) {
        f.frozen = true;
        setUpdatesEnabled(false);
    }
}

bool CoinNoteList::stepRemove(const QElapsedTimer& clock) {
    Fill& f = *fill;
    if (f.clearAll) {
        // One reset rather than item by item, which walks the remaining rows each time.
        freeze();
        clear();
        return true;
    }
    if (!f.removeOrder.isEmpty())
        freeze();
    for (; f.cursor < f.removeOrder.size(); ++f.cursor) {
        if ((f.cursor & 63) == 63 && outOfTime(clock))
            return false;
        const int i = f.removeOrder.at(f.cursor);
        QListWidgetItem* item = takeItem(i);
        if (f.oldUsed.at(i))
            f.taken[i] = item;
        else
            delete item;
    }
    return true;
}

bool CoinNoteList::stepInsert(const QElapsedTimer& clock) {
    Fill& f = *fill;
    for (; f.cursor < f.list.size(); ++f.cursor) {
        if ((f.cursor & 63) == 63 && outOfTime(clock))
            return false;
        const int j = f.cursor;
        const int s = f.source.at(j);
        const QSize size(CoinNoteItemWdg::contentWidth, f.newHeights.at(j));
        if (s >= 0 && f.keep.at(s)) {
            if (!f.changed.at(j))
                continue;
            QListWidgetItem* kept = item(j);
            if (kept->sizeHint() != size) {
                freeze();
                kept->setSizeHint(size);
            }
            if (auto* row = qobject_cast<CoinNoteItemWdg*>(itemWidget(kept))) {
                freeze();
                fillRow(row, f.list.at(j));
            }
            continue;
        }
        QListWidgetItem* moved = s >= 0 ? f.taken.at(s) : nullptr;
        if (moved)
            f.taken[s] = nullptr;
        QListWidgetItem* entry = moved ? moved : new QListWidgetItem();
        if (entry->sizeHint() != size)
            entry->setSizeHint(size);
        freeze();
        insertItem(j, entry);
    }
    return true;
}

void CoinNoteList::finish() {
    std::unique_ptr<Fill> done = std::move(fill);
    if (!done->laidOut) {
        done->oldList = std::exchange(records, done->list);
        heights.swap(done->newHeights);
        recomputeTops();
        doItemsLayout();
    }
    // At 100 000 records, freeing the old list here would take a frame of its own.
    disposer.dispose(done->oldList);

    const int n = records.size();
    QScrollBar* bar = verticalScrollBar();
    if (done->anchorNew >= 0 && n > 0) {
        const int offset = qMin(done->anchorOffset, qMax(0, heights.at(done->anchorNew) - 1));
        bar->setValue(tops.at(done->anchorNew) + offset);
    }

    // Messages added at the end: in view when the view was at the end, else counted on the button.
    if (done->firstNewKept >= 0) {
        firstNew = done->firstNewKept;
    } else if (firstNew >= 0) {
        firstNew = -1;
        newCount = 0;
    }
    if (done->addedAtEnd >= 0) {
        if (done->wasAtEnd) {
            bar->setValue(bar->maximum());
        } else {
            if (firstNew < 0)
                firstNew = done->addedAtEnd;
            newCount = n - firstNew;
        }
    }
    if (n == 0) {
        firstNew = -1;
        newCount = 0;
    }
    if (done->frozen)
        setUpdatesEnabled(true);
    if (QAccessible::isActive()) {
        QAccessibleEvent reset(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reset);
    }
    // The keyboard needs a current row to start from.
    if (hasFocus() && !currentItem() && n > 0)
        setCurrentRow(recordAtY(bar->value()), QItemSelectionModel::NoUpdate);
    updateVisibleRows();
    updateNewMessages();
    placeCurrentMark();

    qint64 coins = 0;
    for (const CoinNoteInfo& info : qAsConst(records))
        coins += info.coins;
    done->list = QList<CoinNoteInfo>();
    spareFill = std::move(done);
    emit sglListShown(n, coins);
    if (hasQueued) {
        hasQueued = false;
        setMessageList(std::exchange(queued, QList<CoinNoteInfo>()));
    }
}

void CoinNoteList::recomputeTops() {
    tops.resize(heights.size() + 1);
    int y = 0;
    for (int i = 0; i < heights.size(); ++i) {
        tops[i] = y;
        y += heights.at(i);
    }
    tops[heights.size()] = y;
}

int CoinNoteList::recordAtY(int y) const {
    // The last item whose top is at or above y.
    const auto at = std::upper_bound(tops.begin(), tops.end() - 1, y);
    return qBound(0, int(at - tops.begin()) - 1, qMax(0, heights.size() - 1));
}

bool CoinNoteList::applying() const {
    return fill && (fill->stage == Fill::Remove || fill->stage == Fill::Insert);
}

void CoinNoteList::rowsInserted(const QModelIndex& parent, int start, int end) {
    // Each insertion would have the view lay out every item again on the next turn; a fill lays them out
    // once, when all are in.
    if (applying())
        return;
    QListWidget::rowsInserted(parent, start, end);
}

int CoinNoteList::itemHeight(int index) const {
    if (applying() || index < 0 || index >= heights.size() || heights.size() != count())
        return -1;
    return heights.at(index);
}

void CoinNoteList::updateEditorGeometries() {
    // The view places its row widgets after every inserted or removed item, laying out all items first:
    // once per item, that would make a fill quadratic. The fill's last turn lays out once.
    if (applying())
        return;
    QListWidget::updateEditorGeometries();
}

void CoinNoteList::updateVisibleRows() {
    if (applying())
        return; // the items are on their way to the new list
    if (records.isEmpty() || count() != records.size()) {
        setRowRange(-1, -1);
        return;
    }
    // The items' heights are known, so the visible ones follow from the scroll position without asking the
    // view, whose layout may still be pending.
    const int value = verticalScrollBar()->value();
    const int top = recordAtY(value);
    const int bottom = recordAtY(value + qMax(viewport()->height(), 1) - 1);
    setRowRange(qMax(0, top - rowsBeyondView), qMin(records.size() - 1, bottom + rowsBeyondView));
    if (firstNew >= 0 && firstNew < records.size() && tops.at(firstNew) < value + viewport()->height()) {
        firstNew = -1;
        newCount = 0;
        updateNewMessages();
    }
    placeCurrentMark();
}

void CoinNoteList::setRowRange(int first, int last) {
    const auto inRange = [](int i, int from, int to) { return from >= 0 && i >= from && i <= to; };
    for (int i = firstRow; i >= 0 && i <= lastRow && i < count(); ++i) {
        if (inRange(i, first, last))
            continue;
        // The view lets go of the row and the delegate gives it back to the pool.
        closePersistentEditor(item(i));
    }
    for (int i = first; i >= 0 && i <= last; ++i) {
        if (!inRange(i, firstRow, lastRow) || !itemWidget(item(i)))
            attachRow(i);
    }
    firstRow = first;
    lastRow = last;
    // A jump takes all its rows from the pool; with a screen of them spare, a jump back (to the top, after a
    // look at the end) finds the rows it left still filled with their records.
    if (first >= 0 && !topUpScheduled && pool.size() != pooledRows) {
        topUpScheduled = true;
        QTimer::singleShot(0, this, [this]() { topUpPool(); });
    }
}

void CoinNoteList::topUpPool() {
    topUpScheduled = false;
    // What a jump to fewer rows left over goes now, the rows pooled longest ago first.
    while (pool.size() > pooledRows)
        pool.takeFirst()->deleteLater();
    if (firstRow < 0 || pool.size() >= pooledRows)
        return;
    // One a turn: making a row from its form takes about a millisecond.
    pool.append(makeRow());
    if (pool.size() < pooledRows) {
        topUpScheduled = true;
        QTimer::singleShot(0, this, [this]() { topUpPool(); });
    }
}

CoinNoteItemWdg* CoinNoteList::makeRow() {
    // Made directly on the viewport, where setItemWidget puts it anyway: moving it there later would polish
    // the whole row again. Hidden until a view shows it.
    auto* row = new CoinNoteItemWdg(viewport());
    // Hidden explicitly: a row made while the list's page is still hidden would otherwise show with the page,
    // an empty form over the rows, until a view takes it.
    row->hide();
    connect(row, &CoinNoteItemWdg::sglDeleteItem, this, &CoinNoteList::sglDeleteRequested);
    return row;
}

void CoinNoteList::attachRow(int index) {
    QListWidgetItem* entry = item(index);
    if (itemWidget(entry))
        return;
    CoinNoteItemWdg* row = nullptr;
    if (!pool.isEmpty()) {
        // The row that showed this record last, else the one pooled longest ago: the recent ones are the
        // likeliest to be wanted back.
        const CoinNoteInfo& info = records.at(index);
        int at = 0;
        for (int i = pool.size() - 1; i >= 0; --i) {
            if (pool.at(i)->showsItemData(info.avatarPath, info.userName, info.msg, info.coins)) {
                at = i;
                break;
            }
        }
        row = pool.takeAt(at);
    } else {
        row = makeRow();
    }
    fillRow(row, records.at(index));
    setItemWidget(entry, row);
    if (currentMark)
        currentMark->raise();
}

void CoinNoteList::fillRow(CoinNoteItemWdg* row, const CoinNoteInfo& info) {
    row->setItemData(info.avatarPath, info.userName, info.msg, info.coins);
    row->setMsgId(info.msgId);
}

bool CoinNoteList::recycle(QWidget* widget) {
    auto* row = qobject_cast<CoinNoteItemWdg*>(widget);
    if (!row || row->parentWidget() != viewport())
        return false;
    // Hidden by the view already; a row whose click is still being handled survives until that returns.
    // A jump lets go of its rows before it takes the new ones: they are all kept for it, the rest go on
    // an idle turn.
    const int inUse = firstRow < 0 ? 0 : lastRow - firstRow + 1;
    if (pool.size() < pooledRows + inUse && !pool.contains(row))
        pool.append(row);
    else if (!pool.contains(row))
        row->deleteLater();
    return true;
}

void CoinNoteList::requestDelete(int index) {
    if (index >= 0 && index < records.size())
        emit sglDeleteRequested(records.at(index).msgId);
}

void CoinNoteList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (currentRow() >= 0)
            requestDelete(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CoinNoteList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const int angle = event->angleDelta().y();
    if (pixels.isNull() && angle == 0) {
        QListWidget::wheelEvent(event);
        return;
    }
    measuringRow();
    int dy = pixels.y();
    if (pixels.isNull()) {
        // A notch is 120; smaller steps add up, so a fine wheel moves as far as a coarse one in the end.
        wheelRemainder += angle * wheelStep();
        dy = wheelRemainder / 120;
        wheelRemainder -= dy * 120;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - dy);
    event->accept();
}

bool CoinNoteList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, &CoinNoteList::updateVisibleRows);
        QTimer::singleShot(0, this, &CoinNoteList::placeNewMessagesButton);
    }
    return QListWidget::viewportEvent(event);
}

void CoinNoteList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListWidget::currentChanged(current, previous);
    placeCurrentMark();
}

void CoinNoteList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    if (!currentItem() && !records.isEmpty())
        setCurrentRow(recordAtY(verticalScrollBar()->value()), QItemSelectionModel::NoUpdate);
    placeCurrentMark();
}

void CoinNoteList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    placeCurrentMark();
}

void CoinNoteList::placeCurrentMark() {
    QListWidgetItem* current = currentItem();
    if (!hasFocus() || !current || records.isEmpty()) {
        if (currentMark)
            currentMark->hide();
        return;
    }
    if (!currentMark) {
        // Made when the keyboard first reaches the list: a window that is never focused makes none.
        currentMark = new QFrame(viewport());
        currentMark->setObjectName(QStringLiteral("wdgCurrentMark"));
        // The accent blue on the dark background: about 7 : 1.
        currentMark->setStyleSheet(QStringLiteral(
            "QFrame#wdgCurrentMark{border:2px solid #20bef3;border-radius:4px;background:transparent;}"));
        currentMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QRect rect = visualItemRect(current).adjusted(2, 1, -2, -1);
    currentMark->setGeometry(rect);
    currentMark->setVisible(rect.intersects(viewport()->rect()));
    currentMark->raise();
}

void CoinNoteList::placeNewMessagesButton() {
    if (!btnNewMessages)
        return;
    const QSize size = btnNewMessages->sizeHint().expandedTo(QSize(0, 24));
    const QRect view = viewport()->geometry();
    btnNewMessages->setGeometry(view.center().x() - size.width() / 2, view.bottom() - size.height() - 8,
                                size.width(), size.height());
}

void CoinNoteList::updateNewMessages() {
    if (firstNew < 0 || newCount <= 0) {
        if (btnNewMessages)
            btnNewMessages->hide();
        return;
    }
    if (!btnNewMessages) {
        // Made when new messages first come while the streamer reads further up.
        btnNewMessages = new QPushButton(this);
        btnNewMessages->setObjectName(QStringLiteral("btnNewMessages"));
        btnNewMessages->setCursor(Qt::PointingHandCursor);
        btnNewMessages->setStyleSheet(QStringLiteral(
            "QPushButton#btnNewMessages{background:#373A3D;color:#FFFFFF;border:1px solid #20bef3;"
            "border-radius:12px;padding:0 12px;font:12px;}"));
        connect(btnNewMessages, &QPushButton::clicked, this, &CoinNoteList::showNewMessages);
    }
    btnNewMessages->setText(tr("%1条新留言").arg(newCount));
    placeNewMessagesButton();
    btnNewMessages->show();
    btnNewMessages->raise();
}

void CoinNoteList::showNewMessages() {
    if (firstNew >= 0 && firstNew < records.size())
        verticalScrollBar()->setValue(tops.at(firstNew));
    firstNew = -1;
    newCount = 0;
    updateNewMessages();
}
