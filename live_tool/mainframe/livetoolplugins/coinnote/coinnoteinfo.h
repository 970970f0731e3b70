#pragma once

#include <QJsonValue>
#include <QString>

// One paid message as the window shows it, read leniently from an entry of the server's "message_list".
// A plain value: the manager builds a fresh list of these per list reply and hands it to the window; a long
// list is held by the manager's list pipeline only while its records are completed over several turns.
struct CoinNoteInfo {
    QString msgId;
    QString msg;
    QString userName;
    QString userImg;
    int userId = 0;
    int coins = 0;
    QString avatarPath;

    // Missing or mistyped members read as the empty text or 0 (a number must be whole and fit an int);
    // avatarPath is left for the caller.
    static CoinNoteInfo fromJson(const QJsonValue& entry);

    // Whether a row showing this record looks the same as one showing other: amount, message, name and
    // picture (the id and the rest are not shown).
    bool showsSameAs(const CoinNoteInfo& other) const;
};
