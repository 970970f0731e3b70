#include "coinnoteinfo.h"

#include <QJsonObject>

CoinNoteInfo CoinNoteInfo::fromJson(const QJsonValue& entry) {
    // An entry that is not an object still yields a record (and so a row), with nothing filled in. Latin-1
    // keys: a list may hold thousands of entries, and they compare without conversion.
    const QJsonObject object = entry.toObject();
    CoinNoteInfo info;
    info.msgId = object.value(QLatin1String("msg_id")).toString();
    info.coins = object.value(QLatin1String("coins")).toInt(0);
    info.msg = object.value(QLatin1String("msg")).toString();
    info.userId = object.value(QLatin1String("user_id")).toInt(0);
    info.userImg = object.value(QLatin1String("user_img")).toString();
    info.userName = object.value(QLatin1String("user_name")).toString();
    info.msgId.squeeze();
    info.msg.squeeze();
    info.userImg.squeeze();
    info.userName.squeeze();
    return info;
}

bool CoinNoteInfo::showsSameAs(const CoinNoteInfo& other) const {
    return coins == other.coins && msg == other.msg && userName == other.userName &&
           avatarPath == other.avatarPath;
}
