#pragma once

#include "coinnoteinfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

// Tells a screen reader of paid messages that come while the window is open ("新留言：名字，N金币"), at most
// once a second: messages that come within a second of the last announcement wait and are told together.
// The messages of the first list shown are not new. Timed by CoinNoteClock.
class ArrivalAnnouncer : public QObject {
    Q_OBJECT

public:
    // say: where an announcement goes.
    ArrivalAnnouncer(std::function<void(const QString&)> say, QObject* parent);

    // A list came in; added: the indexes in it of the records that were not shown before.
    void listIn(const QList<CoinNoteInfo>& records, const QVector<int>& added);

    static constexpr int intervalMs = 1000;
    // Named one by one in a merged announcement; the rest counted.
    static constexpr int namedAtMost = 3;

    // What one message's announcement says.
    static QString announcementOf(const CoinNoteInfo& info);

private:
    void flush();

    std::function<void(const QString&)> say;
    QStringList waiting;
    int notNamed = 0;
    bool seenList = false;
    bool scheduled = false;
    qint64 lastAt = 0;
    bool announcedOnce = false;
};
