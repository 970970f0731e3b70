#include "coinnotelist.h"
#include "coinnoteitemwdg.h"
#include "coinnotelistaccessible.h"
#include "coinnoterowdelegate.h"
#include "deletekey.h"
#include "keptplaces.h"
#include "listfill.h"
#include "longlist.h"
#include "politenotice.h"
#include "shownrowsmodel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace {

// Rows kept beyond each edge of the viewport, so a small scroll finds its rows already made.
constexpr int rowsBeyondView = 2;

// The room one wheel notch may move at most, so a tall message can still be read whole.
constexpr int maxWheelStep = 80;

} // namespace

CoinNoteList::CoinNoteList(QWidget* parent)
    : QListView(parent)
    , arrivals([this](const QString& text) { PoliteNotice::of(window())->say(text); }, this) {
    setModel(&rows);
    setItemDelegate(new CoinNoteRowDelegate(this));
    // By pixels, so a message taller than the view can be read whole; the top record is kept by hand.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CoinNoteListAccessible::install(this);

    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CoinNoteList::updateVisibleRows);
    connect(bar, &QScrollBar::rangeChanged, this, &CoinNoteList::updateVisibleRows);
    // A reset lets go of every row widget (the delegate pools them).
    connect(&rows, &QAbstractItemModel::modelReset, this, [this]() {
        layoutStamp.forget();
        firstRow = lastRow = -1;
        pool.setRowsInUse(0);
    });

    // The measuring row is made and exercised once on idle turns after the plugin started, so the fonts,
    // pictures and rich text a row needs are loaded before the first opening, without lengthening init.
    QTimer::singleShot(0, this, [this]() { warmUp(0); });
}

CoinNoteList::~CoinNoteList() {
    fill.reset();
    spareFill.reset();
    ++listsStarted;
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
    heightMemo.fitTo(list.size());
    order.setRecords(list);
}

void CoinNoteList::fillWith(const QList<CoinNoteInfo>& list, bool anew) {
    // A fill that shows its records already goes on to its end (its view is not placed yet); this one
    // follows it.
    if (fill && fill->stage() == ListFill::Finish) {
        disposer.dispose(queuedList);
        queuedList = list;
        hasQueued = true;
        return;
    }
    ++listsStarted;
    hasQueued = false;
    disposer.dispose(queuedList);
    // The match must find every height measured so far in the shown records.
    late.applyNow();
    // An unfinished fill has shown none of its records yet: it starts again with this list, and the list it
    // was bringing goes like a replaced one.
    if (!fill)
        fill = spareFill ? std::move(spareFill) : std::make_unique<ListFill>(this, &rows);
    const bool immediate = list.size() <= LongList::filledAtOnceEntries &&
                           shown.records.size() <= LongList::replacedAtOnceEntries;
    // Anew: matching 100 000 shown records to a search's rows takes tens of milliseconds, for rows that
    // are all put in again anyway.
    QList<CoinNoteInfo> bringing = fill->start(list, immediate, late.flags(), anew);
    fillIsAnew = anew;
    disposer.dispose(bringing);
    if (immediate) {
        runFillTurn();
        finishFill();
        return;
    }
    scheduleFillTurn();
}

void CoinNoteList::scheduleFillTurn() {
    const quint64 current = listsStarted;
    QTimer::singleShot(0, this, [this, current]() {
        if (current != listsStarted || !fill)
            return; // a newer list took over
        if (fill->stage() == ListFill::Finish) {
            finishFill();
            return;
        }
        runFillTurn();
        scheduleFillTurn();
    });
}

void CoinNoteList::runFillTurn() {
    CoinNoteItemWdg* measure = measuringRow();
    const HeightMemo::Measure measured = [measure](const QString& msg) {
        return measure->heightForMessage(msg);
    };
    fill->runTurn(
        shown, [this, &measured](const QString& msg) { return heightMemo.height(msg, measured); },
        [this]() {
            currentRecord.remember(this);
            return viewOnShown();
        });
}

ListMatch::View CoinNoteList::viewOnShown() const {
    // Where the view is now, to be found again in the new list.
    ListMatch::View view;
    view.height = viewport()->height();
    if (shown.records.isEmpty())
        return view;
    const QScrollBar* bar = verticalScrollBar();
    // Only a list that does not fit has an end to follow: a list that fits shows its top, and keeps it in
    // view as it grows past the view.
    view.atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
    if (bar->value() > 0) {
        view.topRecord = shown.recordAtY(bar->value());
        view.topOffset = bar->value() - shown.tops.at(view.topRecord);
    }
    view.firstCounted = newMessages.first();
    return view;
}

void CoinNoteList::finishFill() {
    std::unique_ptr<ListFill> done = std::move(fill);
    done->complete(shown);
    const int shownBefore = done->replacedList().size();
    if (fillIsAnew)
        marks.viewChanged();
    else
        marks.listShown(shown.records, done->replacedList(), done->match());
    // At 100 000 records, freeing the old list here would take a frame of its own.
    disposer.dispose(done->replacedList());
    placeViewAfter(done->match());
    late.take(done->estimatedFlags());
    done->thawView();
    followRecords(done->match(), shownBefore);
    const int n = shown.records.size();
    // The keyboard needs a current row to start from.
    if (hasFocus() && !currentIndex().isValid() && n > 0)
        setCurrentRow(shown.recordAtY(verticalScrollBar()->value()), QItemSelectionModel::NoUpdate);
    updateVisibleRows();
    newMessages.update();
    placeCurrentMark();

    done->release();
    spareFill = std::move(done);
    emit sglListShown(order.recordCount(), order.coinSum());
    if (hasQueued) {
        hasQueued = false;
        fillWith(std::exchange(queuedList, QList<CoinNoteInfo>()));
    }
}

void CoinNoteList::placeViewAfter(const ListMatch& match) {
    const int n = shown.records.size();
    QScrollBar* bar = verticalScrollBar();
    const int anchor = match.anchorRecord();
    if (anchor >= 0 && n > 0) {
        const int offset = qMin(match.anchorOffset(), qMax(0, shown.heights.at(anchor) - 1));
        bar->setValue(shown.tops.at(anchor) + offset);
    }
    // Messages added at the end: in view when the view was at the end, else counted on the button.
    newMessages.moveFirst(match.firstCountedNow());
    if (match.firstAddedAtEnd() >= 0 && match.wasAtEnd())
        bar->setValue(bar->maximum());
    else if (match.firstAddedAtEnd() >= 0)
        newMessages.addFrom(match.firstAddedAtEnd(), n);
    if (n == 0)
        newMessages.clear();
}

void CoinNoteList::followRecords(const ListMatch& match, int shownBefore) {
    const KeptPlaces places(match, shownBefore, shown.records.size());
    CoinNoteListAccessible::followFill(this, places);
    arrivals.listIn(shown.records, isVisible() && !fillIsAnew ? places.added() : QVector<int>());
    const int now = currentRecord.placeAfter(places);
    const bool went = currentRecord.wentIn(places);
    // A selected record that stayed is selected again (a reset forgot it); one that went takes none along.
    const QItemSelectionModel::SelectionFlags keep = currentRecord.wasSelected() && !went
                                                         ? QItemSelectionModel::ClearAndSelect
                                                         : QItemSelectionModel::NoUpdate;
    currentRecord.forget();
    if (now < 0)
        return;
    // A reset lost the current index: put back, it must not scroll the view off its kept place.
    quietCurrent = true;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentRow(now, keep);
    setAutoScroll(scrolls);
    quietCurrent = false;
    // Another record is current now, though the index may be the same.
    if (went)
        CoinNoteListAccessible::tellCurrentFocused(this);
}

bool CoinNoteList::awaitingPlace() const {
    return fill && fill->awaitsPlacing();
}

int CoinNoteList::rowHeight(int index) const {
    return index >= 0 && index < shown.heights.size() ? shown.heights.at(index) : -1;
}

void CoinNoteList::setCurrentRow(int row, QItemSelectionModel::SelectionFlags flags) {
    selectionModel()->setCurrentIndex(rows.index(row), flags);
}

QWidget* CoinNoteList::rowWidget(int row) const {
    return row >= 0 && row < count() ? indexWidget(rows.index(row)) : nullptr;
}

void CoinNoteList::doItemsLayout() {
    const LayoutStamp::Key now{shown.revision, count()};
    if (layoutStamp.holds(now)) {
        // The scroll bars and the row widgets are placed on the layout as it stands.
        QAbstractItemView::doItemsLayout(); // NOLINT(bugprone-parent-virtual-call): the rows' layout holds
        return;
    }
    QListView::doItemsLayout();
    layoutStamp.laidOut(now);
}

LateHeights::Hooks CoinNoteList::lateHooks() {
    LateHeights::Hooks hooks;
    hooks.measure = [this](const QString& msg) { return measuringRow()->heightForMessage(msg); };
    hooks.mayRun = [this]() { return !fill; };
    // The rows' size hints are read from the shown heights: which ones changed does not matter to the view.
    hooks.apply = [this](const QVector<int>&) { applyHeights(); };
    return hooks;
}

void CoinNoteList::applyHeights() {
    QScrollBar* bar = verticalScrollBar();
    const int top = shown.recordAtY(bar->value());
    const int into = bar->value() - shown.tops.value(top);
    shown.recountTops();
    applyingHeights = true;
    doItemsLayout();
    bar->setValue(shown.tops.at(top) + into);
    applyingHeights = false;
    updateVisibleRows();
}

void CoinNoteList::updateVisibleRows() {
    if (awaitingPlace() || applyingHeights)
        return; // the rows are not back on their place yet, or laid out again
    if (shown.records.isEmpty()) {
        setRowRange(-1, -1);
        return;
    }
    // The rows' heights are known, so the visible ones follow from the scroll position without asking
    // the view, whose layout may still be pending.
    const int value = verticalScrollBar()->value();
    const int top = shown.recordAtY(value);
    const int bottom = shown.recordAtY(value + qMax(viewport()->height(), 1) - 1);
    // Estimated heights coming into sight are measured first; laying out again calls back here.
    if (late.measureRange(top - rowsBeyondView, bottom + rowsBeyondView))
        return;
    setRowRange(qMax(0, top - rowsBeyondView), qMin(shown.records.size() - 1, bottom + rowsBeyondView));
    marks.viewAt(shown, value, viewport()->height());
    const int firstNew = newMessages.first();
    if (firstNew >= 0 && firstNew < shown.records.size() &&
        shown.tops.at(firstNew) < value + viewport()->height()) {
        newMessages.clear();
        newMessages.update();
    }
    placeCurrentMark();
}

void CoinNoteList::setRowRange(int first, int last) {
    const auto inRange = [](int i, int from, int to) { return from >= 0 && i >= from && i <= to; };
    for (int i = firstRow; i >= 0 && i <= lastRow && i < count(); ++i) {
        if (inRange(i, first, last))
            continue;
        // The view lets go of the row and the delegate gives it back to the pool.
        closePersistentEditor(rows.index(i));
    }
    // Records whose row is pooled take it back first, so that a new record does not take one of theirs.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = first; i >= 0 && i <= last; ++i) {
            if ((pass > 0 || pool.holds(shown.records.at(i))) &&
                (!inRange(i, firstRow, lastRow) || !rowWidget(i)))
                attachRow(i);
        }
    }
    firstRow = first;
    lastRow = last;
    pool.setRowsInUse(first < 0 ? 0 : last - first + 1);
}

CoinNoteItemWdg* CoinNoteList::makeRow() {
    // Made directly on the viewport, where setIndexWidget puts it anyway: moving it there later would polish
    // the whole row again. Hidden until a view shows it.
    auto* row = new CoinNoteItemWdg(viewport());
    // Hidden explicitly: a row made while the list's page is still hidden would otherwise show with the page,
    // an empty form over the rows, until a view takes it.
    row->hide();
    connect(row, &CoinNoteItemWdg::sglDeleteItem, this, &CoinNoteList::sglDeleteRequested);
    return row;
}

void CoinNoteList::attachRow(int index) {
    const QModelIndex entry = rows.index(index);
    if (indexWidget(entry))
        return;
    CoinNoteItemWdg* row = pool.take(shown.records.at(index));
    row->showRecord(shown.records.at(index));
    row->setRecallPending(recalling.contains(shown.records.at(index).msgId));
    row->setNewMark(marks.isNew(shown.records.at(index).msgId));
    setIndexWidget(entry, row);
    currentMark.raise();
}

bool CoinNoteList::recycle(QWidget* widget) {
    auto* row = qobject_cast<CoinNoteItemWdg*>(widget);
    if (!row || row->parentWidget() != viewport())
        return false;
    // Hidden by the view already; a row whose click is still being handled survives until that returns.
    pool.keep(row);
    return true;
}

void CoinNoteList::requestDelete(int index) {
    if (index >= 0 && index < shown.records.size() && !isRecallPending(shown.records.at(index).msgId))
        emit sglDeleteRequested(shown.records.at(index).msgId);
}

void CoinNoteList::setRecallPending(const QString& msgId, bool pending) {
    recalling.set(msgId, pending);
    // Only the rows in use show it; the others are marked as they are attached.
    for (int i = firstRow; i >= 0 && i <= lastRow && i < shown.records.size(); ++i) {
        if (shown.records.at(i).msgId != msgId)
            continue;
        if (auto* row = qobject_cast<CoinNoteItemWdg*>(rowWidget(i)))
            row->setRecallPending(pending);
    }
}

void CoinNoteList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        DeleteKey::press(this, [this](int row) { requestDelete(row); });
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CoinNoteList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const int angle = event->angleDelta().y();
    if (pixels.isNull() && angle == 0) {
        QListView::wheelEvent(event);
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
        QTimer::singleShot(0, this, [this]() { newMessages.place(); });
    }
    return QListView::viewportEvent(event);
}

void CoinNoteList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Until a reset fill is placed, the view's current index stands on no record of the list: the view
    // would tell a reader. The current record is put back, and told, when the fill is in. The list view's
    // own override only tells a reader.
    if (quietCurrent || awaitingPlace())
        QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call): unheard
    else
        QListView::currentChanged(current, previous);
    placeCurrentMark();
}

void CoinNoteList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && !shown.records.isEmpty())
        setCurrentRow(shown.recordAtY(verticalScrollBar()->value()), QItemSelectionModel::NoUpdate);
    placeCurrentMark();
    // After the list's own focus is told, so a reader entering the list hears its current row too.
    if (QAccessible::isActive())
        QTimer::singleShot(0, this, [this]() { CoinNoteListAccessible::tellCurrentFocused(this); });
}

void CoinNoteList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    placeCurrentMark();
}

void CoinNoteList::placeCurrentMark() {
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || shown.records.isEmpty())
        currentMark.hide();
    else
        currentMark.placeAt(visualRect(current));
}

void CoinNoteList::showNewMessages() {
    const int first = newMessages.first();
    if (first >= 0 && first < shown.records.size())
        verticalScrollBar()->setValue(shown.tops.at(first));
    newMessages.clear();
    newMessages.update();
}
