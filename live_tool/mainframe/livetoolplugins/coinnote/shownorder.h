#pragma once

#include "coinnoteinfo.h"
#include "listviewchoice.h"
#include "workerqueue.h"

#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// The records the list shows, in the order it shows them: the server's list filtered by the search and
// sorted as chosen (amount, highest first, ties in the server's order). The server's list itself is never
// reordered: this is a view of it. A short list is worked out within the call; a long one on a worker over a
// snapshot, its search keys made there once a search is typed, and a newer list or choice drops a result
// still on its way. Not the place to decide what a row looks like: the keys follow ShownText.
class ShownOrder {
public:
    // Receives the records to show, and whether a new choice (not a new list) brought them; on the
    // receiver's thread, within setRecords or setChoice for a short list or one shown as it came, later for
    // a long one.
    using Ready = std::function<void(const QList<CoinNoteInfo>& shown, bool newChoice)>;

    ShownOrder(QObject* receiver, Ready ready);
    ~ShownOrder();
    ShownOrder(const ShownOrder&) = delete;
    ShownOrder& operator=(const ShownOrder&) = delete;

    void setRecords(const QList<CoinNoteInfo>& records);
    void setChoice(const QString& query, ListViewChoice::Sort order);
    // A search is about to be typed: a long list's keys are made now, on the worker.
    void prepareSearch();

    // The server's list as a whole.
    int recordCount() const;
    qint64 coinSum() const { return coins; }
    // Whether the search leaves out the records that do not match it.
    bool filtering() const { return !queryKey.isEmpty(); }

    // The records to show, from the records with their keys (made where missing); stops, handing back what
    // it has, once stop says so.
    struct Snapshot {
        QList<CoinNoteInfo> records;
        QVector<QString> keys;
        // The records' indexes by amount, highest first, ties in the server's order: made once a list is
        // first sorted, kept for every search and choice on it (sorting 100 000 takes a good part of a
        // first screen's time).
        QVector<int> byCoins;
        // The whole list in that order, made aside while a search is shown by amount, so that clearing the
        // search shows it without copying every record then.
        QList<CoinNoteInfo> allByCoins;
    };
    static QList<CoinNoteInfo> arrange(Snapshot& snapshot, const QString& queryKey, ListViewChoice::Sort sort,
                                       const std::function<bool()>& stop);

private:
    static bool makeKeys(Snapshot& snapshot, const std::function<bool()>& stop);
    static const QVector<int>& amountOrder(Snapshot& snapshot);
    // Goes on making allByCoins where it stopped; true once it is whole.
    static bool copyAllByCoins(Snapshot& snapshot, const std::function<bool()>& stop);
    void makeKeysAside();
    bool showsAsItCame() const;
    void update(bool newChoice);
    void arrangeAside(bool newChoice);

    Ready ready;
    std::shared_ptr<Snapshot> snapshot;
    QString queryKey;
    ListViewChoice::Sort sort = ListViewChoice::ServerOrder;
    qint64 coins = 0;
    bool hasRecords = false;
    // Whether the current snapshot's keys are made or on their way.
    bool keysAsked = false;
    // Counts the lists and the choices: a job reads it to see that it was overtaken.
    std::shared_ptr<std::atomic<quint64>> serial = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<quint64>> listSerial = std::make_shared<std::atomic<quint64>>(0);
    // Last: no job outlives what it reads.
    WorkerQueue queue;
};
