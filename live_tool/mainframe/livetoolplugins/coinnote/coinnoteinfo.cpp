#include "coinnoteinfo.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

CoinNoteInfo CoinNoteInfo::fromJson(const QJsonValue& entry) {
    // An entry that is not an object still yields a record (and so a row), with nothing filled in. Latin-1
    // keys: a list may hold thousands of entries, and they compare without conversion.
    const QJsonObject object = entry.toObject();
    CoinNoteInfo info;
    info.msgId = textOf(object.value(QLatin1String("msg_id")));
    info.coins = wholeNumberOf(object.value(QLatin1String("coins")));
    info.msg = textOf(object.value(QLatin1String("msg")));
    info.userId = wholeNumberOf(object.value(QLatin1String("user_id")));
    info.userImg = textOf(object.value(QLatin1String("user_img")));
    info.userName = textOf(object.value(QLatin1String("user_name")));
    return info;
}

QString CoinNoteInfo::textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

int CoinNoteInfo::wholeNumberOf(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return 0;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}
