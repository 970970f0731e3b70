/*
 * Gathers newly arrived notes into one text for a callback, spacing the texts by intervalMs.
 * listIn stores what was added, then flushes at once or schedules a single flush. flush joins the
 * stored texts, empties the store and calls say.
 */
#include "arrivalannouncer.h"
#include "coinnoteclock.h"
#include "coinnoteitemwdg.h"
#include "pluralcount.h"
#include "showntext.h"

#include <utility>

ArrivalAnnouncer::ArrivalAnnouncer(std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent)
    , say(std::move(say)) {}

QString ArrivalAnnouncer::announcementOf(const CoinNoteInfo& info) {
    // The viewer's name as a reader hears it in a row: its controls dropped, its direction closed off.
    const QString name = ShownText::spoken(ShownText::name(info.userName));
    return tr("新留言：%1，%2金币", nullptr, PluralCount::of(qint64(info.coins)))
        .arg(name, CoinNoteItemWdg::shownAmount(info.coins));
}

void ArrivalAnnouncer::listIn(const QList<CoinNoteInfo>& records, const QVector<int>& added) {
    // The first list only sets seenList, even when added is empty, so notes already there are not
    // announced.
    if (!std::exchange(seenList, true) || added.isEmpty())
        return;
    for (int j : added) {
        if (waiting.size() < namedAtMost)
            waiting.append(announcementOf(records.at(j)));
        else
            ++notNamed;
    }
    // The flush already scheduled will take these too.
    if (scheduled)
        return;
    CoinNoteClock& clock = CoinNoteClock::current();
    const qint64 since = clock.nowMs() - lastAt;
    if (!announcedOnce || since >= intervalMs) {
        flush();
        return;
    }
    scheduled = true;
    clock.callAfter(int(intervalMs - since), this, [this]() {
        scheduled = false;
        flush();
    });
}

void ArrivalAnnouncer::flush() {
    if (waiting.isEmpty())
        return;
    QString text = waiting.join(tr("；"));
    if (notNamed > 0)
        text += tr("；另有%n条新留言", nullptr, notNamed);
    // All state is reset before say, so a call from there back into listIn finds an empty store.
    waiting.clear();
    notNamed = 0;
    lastAt = CoinNoteClock::current().nowMs();
    announcedOnce = true;
    say(text);
}
