#pragma once

#include "coinnoteinfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ListMatch;
class QAbstractScrollArea;
struct ShownRecords;

// Which messages are new to the streamer, by id: those that came in a list after the first one (a few at a
// time, not a list seen anew), until they have been in view for a second on end while the list shows. Keeps,
// for each, since when it has been in view; times by CoinNoteClock, so a test can run the second without
// waiting. The rows in the view's viewport show the marks; a row attached later asks isNew. GUI thread only.
class NewMarks : public QObject {
    Q_OBJECT

public:
    // How long a message must stay in view to count as seen.
    static constexpr int seenAfterMs = 1000;
    // A list that brings more messages than this that no list had is a list seen anew: none is new.
    static constexpr int maxArrivals = 300;

    // Rows count as in view only while `view` shows (its window open, the list's page current).
    explicit NewMarks(QAbstractScrollArea* view);

    // After a list took the place of `before`: the records match did not find there are new (none in the
    // first list, which nothing came before, nor in one of more than maxArrivals), and the marks of records
    // that went are dropped.
    void listShown(const QList<CoinNoteInfo>& now, const QList<CoinNoteInfo>& before, const ListMatch& match);
    // After a new search or order put rows in anew: none of them arrived, and every mark stays.
    void viewChanged();
    // Where the view is over the shown records: its top in the content and its height.
    void viewAt(const ShownRecords& shown, int top, int height);

    bool isNew(const QString& msgId) const { return marks.contains(msgId); }
    // How many records the last list brought that are new (none for a list seen anew).
    int lastArrived() const { return arrived; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTimes();
    void expire();
    void scheduleExpiry(qint64 due);
    void refreshRows();

    QAbstractScrollArea* view = nullptr;
    // Per new message, since when it has been in view on end (-1: it is not).
    QHash<QString, qint64> marks;
    // The new messages the view holds now, shown or not.
    QStringList inView;
    bool seenAList = false;
    int arrived = 0;
    // When the expiry already asked for runs, or -1 for none.
    qint64 expiryDue = -1;
};
