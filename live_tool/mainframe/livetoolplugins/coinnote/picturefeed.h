#pragma once

#include "coinnoteinfo.h"
#include "recorddisposer.h"

#include <QList>

#include <functional>

class QObject;

// Asks for a list's pictures in the list's order without flooding the HTTP library: at most
// outstandingLimit downloads asked and not heard back from, more as they end, so that a long list of
// addresses that hang or refuse waits here as its records, not in the library as transfers. A long list's
// pictures are asked in slices of a turn after it is shown; a newer list drops what is left of the one before
// (the downloads already asked still count). GUI thread.
class PictureFeed {
public:
    // More than a list handled within one call has records, so a short list is asked for whole at once.
    static constexpr int outstandingLimit = 4096;
    // Asks for one record's picture; true when a download was asked, whose end is then told through ended.
    using Ask = std::function<bool(const CoinNoteInfo& info, std::function<void()> ended)>;

    // Later turns run on context, only while it lives.
    PictureFeed(QObject* context, Ask ask);

    // withinCall: as many as the bound lets in this call (a short list); else in slices from the next turn.
    void start(const QList<CoinNoteInfo>& list, bool withinCall);
    // Drops the records not asked for yet.
    void stop();
    int outstanding() const { return asked; }
    bool isFeeding() const { return next < pending.size(); }

private:
    // Asks in list order until the bound is reached, the list ends or (withinBudget) the turn's share is
    // spent.
    void askSome(bool withinBudget);
    void continueLater();
    void downloadEnded();

    QObject* context = nullptr;
    Ask ask;
    QList<CoinNoteInfo> pending;
    int next = 0;
    int asked = 0;
    bool turnScheduled = false;
    // The records asked for may outlive the list on screen: a long list the dialog has let go of is freed
    // off the GUI thread. Last, so that it goes first.
    RecordDisposer disposer;
};
