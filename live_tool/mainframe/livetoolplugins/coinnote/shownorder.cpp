#include "shownorder.h"
#include "longlist.h"
#include "searchkey.h"

#include <QObject>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// How often a long job looks whether it was overtaken: a few hundred microseconds of work.
constexpr int checkEvery = 1024;

// How far ahead of the copy a record, and then its texts, are asked into the cache.
constexpr int recordsAhead = 16;
constexpr int textsAhead = 8;

void prefetch(const void* at) {
#if defined(__GNUC__)
    __builtin_prefetch(at);
#else
    Q_UNUSED(at);
#endif
}

// Appends the records at order's indexes from..to-1, in that order. Copying one touches its node and the
// counts of its texts, all far apart in memory when the order is not the server's: each is asked for some
// records ahead, so that the copy does not wait on memory record by record.
void appendInOrder(const QList<CoinNoteInfo>& records, const QVector<int>& order, int from, int to,
                   QList<CoinNoteInfo>& shown) {
    for (int k = from; k < to; ++k) {
        if (k + recordsAhead < to)
            prefetch(&records.at(order.at(k + recordsAhead)));
        if (k + textsAhead < to) {
            const CoinNoteInfo& soon = records.at(order.at(k + textsAhead));
            prefetch(soon.msgId.constData());
            prefetch(soon.msg.constData());
            prefetch(soon.userName.constData());
            prefetch(soon.userImg.constData());
            prefetch(soon.avatarPath.constData());
        }
        shown.append(records.at(order.at(k)));
    }
}

QList<CoinNoteInfo> copied(const QList<CoinNoteInfo>& records, const QVector<int>& order) {
    QList<CoinNoteInfo> shown;
    shown.reserve(order.size());
    appendInOrder(records, order, 0, order.size(), shown);
    return shown;
}

} // namespace

ShownOrder::ShownOrder(QObject* receiver, Ready ready)
    : ready(std::move(ready))
    , snapshot(std::make_shared<Snapshot>())
    , queue(receiver) {}

ShownOrder::~ShownOrder() {
    // The waiting jobs are dropped and a running one stops at its next look.
    ++*serial;
    ++*listSerial;
}

int ShownOrder::recordCount() const {
    return snapshot->records.size();
}

void ShownOrder::setRecords(const QList<CoinNoteInfo>& records) {
    ++*listSerial;
    // The replaced snapshot, keys and all, is let go on the worker: freeing 100 000 keys takes a frame.
    queue.post([old = std::exchange(snapshot, std::make_shared<Snapshot>())]() mutable { old.reset(); });
    snapshot->records = records;
    hasRecords = true;
    coins = 0;
    for (const CoinNoteInfo& info : records)
        coins += info.coins;
    keysAsked = false;
    // Made at once while a search is on, so that the next keystroke finds them ready; without one they wait
    // for the field to be entered (at 100 000 records they take some 30 MiB).
    if (!queryKey.isEmpty())
        makeKeysAside();
    update(false);
}

void ShownOrder::prepareSearch() {
    makeKeysAside();
}

void ShownOrder::makeKeysAside() {
    if (keysAsked || snapshot->records.size() <= LongList::filledAtOnceEntries)
        return;
    keysAsked = true;
    queue.post([kept = snapshot, list = listSerial->load(), current = listSerial]() {
        makeKeys(*kept, [&current, list]() { return current->load() != list; });
    });
}

void ShownOrder::setChoice(const QString& query, ListViewChoice::Sort order) {
    const QString key = SearchKey::ofQuery(query);
    if (key == queryKey && order == sort)
        return;
    queryKey = key;
    sort = order;
    update(true);
}

bool ShownOrder::showsAsItCame() const {
    return queryKey.isEmpty() && (sort == ListViewChoice::ServerOrder || snapshot->records.size() < 2);
}

void ShownOrder::update(bool newChoice) {
    ++*serial;
    // Before the first list there is nothing to show, not an empty list.
    if (!hasRecords)
        return;
    if (showsAsItCame()) {
        ready(snapshot->records, newChoice);
        return;
    }
    if (snapshot->records.size() <= LongList::filledAtOnceEntries) {
        ready(arrange(*snapshot, queryKey, sort, []() { return false; }), newChoice);
        return;
    }
    arrangeAside(newChoice);
}

void ShownOrder::arrangeAside(bool newChoice) {
    const quint64 mine = serial->load();
    auto stop = [current = serial, mine]() { return current->load() != mine; };
    queue.run(
        [kept = snapshot, key = queryKey, order = sort, stop]() { return arrange(*kept, key, order, stop); },
        [this, mine, newChoice](const QList<CoinNoteInfo>& shown) {
            if (serial->load() == mine)
                ready(shown, newChoice);
        });
    // After the search's result, and given up for the next keystroke or choice.
    if (sort == ListViewChoice::CoinsHighFirst && !queryKey.isEmpty())
        queue.post([kept = snapshot, stop]() { copyAllByCoins(*kept, stop); });
}

bool ShownOrder::makeKeys(Snapshot& snapshot, const std::function<bool()>& stop) {
    const QList<CoinNoteInfo>& records = snapshot.records;
    if (snapshot.keys.isEmpty())
        snapshot.keys.reserve(records.size());
    for (int i = snapshot.keys.size(); i < records.size(); ++i) {
        if ((i % checkEvery) == checkEvery - 1 && stop())
            return false;
        snapshot.keys.append(SearchKey::ofRecord(records.at(i)));
    }
    return true;
}

const QVector<int>& ShownOrder::amountOrder(Snapshot& snapshot) {
    const QList<CoinNoteInfo>& records = snapshot.records;
    if (snapshot.byCoins.size() == records.size())
        return snapshot.byCoins;
    // The amounts side by side: the sort then reads no record.
    QVector<qint64> keyed(records.size());
    for (int i = 0; i < records.size(); ++i)
        keyed[i] = qint64(records.at(i).coins) * (qint64(1) << 32) + (records.size() - 1 - i);
    // Highest amount first and, within one amount, the lowest index (the highest complement) first: a
    // plain descending sort of the pairs is the stable one.
    std::sort(keyed.begin(), keyed.end(), std::greater<qint64>());
    snapshot.byCoins.resize(records.size());
    for (int i = 0; i < keyed.size(); ++i)
        snapshot.byCoins[i] = records.size() - 1 - int(keyed.at(i) & 0xffffffff);
    return snapshot.byCoins;
}

bool ShownOrder::copyAllByCoins(Snapshot& snapshot, const std::function<bool()>& stop) {
    const QVector<int>& order = amountOrder(snapshot);
    snapshot.allByCoins.reserve(order.size());
    for (int k = snapshot.allByCoins.size(); k < order.size(); k += checkEvery) {
        if (k > 0 && stop())
            return false;
        appendInOrder(snapshot.records, order, k, qMin(order.size(), k + checkEvery), snapshot.allByCoins);
    }
    return true;
}

QList<CoinNoteInfo> ShownOrder::arrange(Snapshot& snapshot, const QString& queryKey,
                                        ListViewChoice::Sort sort, const std::function<bool()>& stop) {
    const QList<CoinNoteInfo>& records = snapshot.records;
    const int n = records.size();
    if (queryKey.isEmpty() && sort == ListViewChoice::CoinsHighFirst)
        return copyAllByCoins(snapshot, stop) ? snapshot.allByCoins : QList<CoinNoteInfo>();
    if (!queryKey.isEmpty() && !makeKeys(snapshot, stop))
        return {};
    // The keys are read in the server's order, where they lie side by side; the amount order then only
    // picks the marked ones.
    QVector<char> kept(n, queryKey.isEmpty() ? 1 : 0);
    for (int i = 0; i < n && !queryKey.isEmpty(); ++i) {
        if ((i % (4 * checkEvery)) == 0 && i > 0 && stop())
            return {};
        kept[i] = SearchKey::matches(snapshot.keys.at(i), queryKey) ? 1 : 0;
    }
    const QVector<int>* sorted =
        sort == ListViewChoice::CoinsHighFirst ? &amountOrder(snapshot) : static_cast<QVector<int>*>(nullptr);
    QVector<int> order;
    order.reserve(n);
    for (int k = 0; k < n; ++k) {
        const int i = sorted ? sorted->at(k) : k;
        if (kept.at(i))
            order.append(i);
    }
    return copied(records, order);
}
