#pragma once

#include "arrivalannouncer.h"
#include "coinnoteinfo.h"
#include "currentrecord.h"
#include "currentrowmark.h"
#include "heightmemo.h"
#include "lateheights.h"
#include "layoutstamp.h"
#include "listmatch.h"
#include "listviewchoice.h"
#include "newmarks.h"
#include "newmessagesbutton.h"
#include "recallmarks.h"
#include "recorddisposer.h"
#include "rowpool.h"
#include "shownorder.h"
#include "shownrecords.h"
#include "shownrowsmodel.h"

#include <QList>
#include <QListView>
#include <QString>
#include <QVector>

#include <memory>

class CoinNoteItemWdg;
class ListFill;

// The paid-message list: a view over the shown records, one row each, sized by measuring, with row widgets
// only near the viewport, taken from a pool. A new list is compared with the shown one over as many turns as
// it takes, each well under a frame; rows that come, go or move cost one reset of the rows, not an object per
// record. Scrolls by pixels and keeps the top record (and the offset into
// it) across refills; the keyboard moves a current row; screen readers see every row and its button.
class CoinNoteList : public QListView {
    Q_OBJECT

public:
    explicit CoinNoteList(QWidget* parent = nullptr);
    ~CoinNoteList() override;

    // Replaces what the list shows. A short list goes in within the call; a longer one over later turns,
    // the old rows staying on screen until the new ones are in; a newer list cancels an unfinished one.
    // The list stays as the server sent it; the rows show it as the search and the order choose.
    void setMessageList(const QList<CoinNoteInfo>& list);
    // Shows the rows matching the search, in the order chosen; kept through every list that follows.
    void setViewChoice(const QString& query, ListViewChoice::Sort sort) { order.setChoice(query, sort); }
    bool isFiltering() const { return order.filtering(); }
    // The streamer is about to search: what a long list's search needs is made aside now.
    void prepareSearch() { order.prepareSearch(); }

    // The rows the list shows, one per shown record.
    int count() const { return shown.records.size(); }
    // The widget the row at index carries, null while it has none (out of sight).
    QWidget* rowWidget(int row) const;
    // The keyboard's current row, -1 for none.
    int currentRow() const { return currentIndex().row(); }
    void setCurrentRow(int row,
                       QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect);

    // The record a row shows; read by the accessible rows.
    const CoinNoteInfo& recordAt(int index) const { return shown.records.at(index); }
    // Shown records whose heights are still estimates, measured on idle turns.
    int estimatedHeights() const { return late.pendingCount(); }
    // The height of the row at index (-1 for none).
    int rowHeight(int index) const;
    // As the delete button of the row at index: asks for the confirmation, unless its recall waits.
    void requestDelete(int index);
    // Marks the message's row, by id and across refills, while its recall waits for a decision.
    void setRecallPending(const QString& msgId, bool pending);
    bool isRecallPending(const QString& msgId) const { return recalling.contains(msgId); }
    // Which messages are new to the streamer, and how many the last list brought.
    const NewMarks& newMarks() const { return marks; }
    // The records as the list shows them, in its order: what an export writes.
    QList<CoinNoteInfo> recordsAsShown() const { return shown.records; }

    // How far one wheel notch moves the list: about three lines of text, at most 80 px.
    int wheelStep() const;

    // Lays the rows out only when their heights or number changed; else places the widgets.
    void doItemsLayout() override;

signals:
    // A new list is in (the whole list's count and coin sum, whatever the search shows of it), after its
    // rows are placed; also when a new search or order is in.
    void sglListShown(int count, qint64 coins);
    // The streamer asked to delete the message with this id (a row's button, the Delete key, a screen
    // reader's press).
    void sglDeleteRequested(QString id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class CoinNoteRowDelegate;

    // Fills the rows with the records to show; anew (no row kept) when a new search or order brought them.
    void fillWith(const QList<CoinNoteInfo>& list, bool anew = false);
    // Whether a fill reset the rows and has not put the view back on its place yet.
    bool awaitingPlace() const;
    CoinNoteItemWdg* measuringRow();
    void warmUp(int step);
    void scheduleFillTurn();
    void runFillTurn();
    ListMatch::View viewOnShown() const;
    void finishFill();
    // Puts the view back on its top record, or at the end, and counts the new messages.
    void placeViewAfter(const ListMatch& match);
    // The current row and the screen reader's rows follow their records; new ones are announced.
    void followRecords(const ListMatch& match, int shownBefore);

    LateHeights::Hooks lateHooks();
    // Lays the list out again with the late heights, the top record kept where it was.
    void applyHeights();
    void updateVisibleRows();
    void setRowRange(int first, int last);
    void attachRow(int index);
    CoinNoteItemWdg* makeRow();
    // Called by the delegate when the view lets go of a row widget: kept for the next row that needs one.
    bool recycle(QWidget* widget);
    void placeCurrentMark();
    void showNewMessages();

    // Never shown: sizes rows the way a real row sizes itself.
    std::unique_ptr<CoinNoteItemWdg> measureRow;
    RowPool pool{[this]() { return makeRow(); }};

    ShownRecords shown;
    ShownRowsModel rows{shown};
    LateHeights late{shown, lateHooks()};
    bool applyingHeights = false;
    std::unique_ptr<ListFill> fill;
    std::unique_ptr<ListFill> spareFill;
    // Replaced lists go there to be freed.
    RecordDisposer disposer{this};
    // A list that came while a fill was showing its records: it starts when that one is in.
    QList<CoinNoteInfo> queuedList;
    bool hasQueued = false;
    // Counts the lists started, so that a turn scheduled for an older one does nothing.
    quint64 listsStarted = 0;
    // The fill on its way came from a new search or order, not a list: none of its rows arrived.
    bool fillIsAnew = false;

    // The rows [firstRow, lastRow] carry row widgets; none while firstRow is -1.
    int firstRow = -1;
    int lastRow = -1;

    CurrentRowMark currentMark{viewport()};
    CurrentRecord currentRecord;
    // Set while the current row is put back on its record: a reader hears nothing new.
    bool quietCurrent = false;
    ArrivalAnnouncer arrivals;
    NewMessagesButton newMessages{this, [this]() { showNewMessages(); }};
    int wheelRemainder = 0;
    RecallMarks recalling;
    NewMarks marks{this};
    HeightMemo heightMemo;
    LayoutStamp layoutStamp;
    // Last: its worker's results reach the list only while it lives.
    ShownOrder order{this,
                     [this](const QList<CoinNoteInfo>& list, bool newChoice) { fillWith(list, newChoice); }};
};
