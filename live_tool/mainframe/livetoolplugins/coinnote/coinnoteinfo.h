#pragma once

#include <QJsonValue>
#include <QString>

// One paid message as the window shows it, read leniently from an entry of the server's "message_list".
// A plain value: the manager builds a fresh list of these per list reply and keeps none.
struct CoinNoteInfo {
    QString msgId;
    QString msg;
    QString userName;
    QString userImg;
    int userId = 0;
    int coins = 0;
    QString avatarPath;

    // Missing or mistyped members read as the empty text or 0; avatarPath is left for the caller.
    static CoinNoteInfo fromJson(const QJsonValue& entry);
    // The value if it is a JSON string, else the empty text.
    static QString textOf(const QJsonValue& value);
    // The value if it is a JSON number with a whole value that fits an int, else 0.
    static int wholeNumberOf(const QJsonValue& value);
};
