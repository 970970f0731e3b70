#pragma once

#include "coinnoteinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Records written the short way for the matching tests: "a b=hi c@ann" is three records with the ids a, b
// and c, b's message "hi" and c's name "ann" (the rest empty, one coin each).
inline QList<CoinNoteInfo> recordList(const QString& written) {
    QList<CoinNoteInfo> list;
    const QStringList tokens = written.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        CoinNoteInfo info;
        info.coins = 1;
        const int at = token.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            info.userName = token.mid(at + 1);
            token.truncate(at);
        }
        const int equals = token.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            info.msg = token.mid(equals + 1);
            token.truncate(equals);
        }
        info.msgId = token;
        list.append(info);
    }
    return list;
}

// "0 -1 2" as numbers.
inline QVector<int> numbers(const QString& written) {
    QVector<int> values;
    const QStringList tokens = written.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens)
        values.append(token.toInt());
    return values;
}
