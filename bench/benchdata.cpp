/*
 * Makes the sample messages that the benchmarks feed in and the texts they then look for on
 * screen. Everything is computed from the entry's index and an optional serial, so two calls with
 * the same arguments give equal data and a fill can be repeated exactly. The JSON reply and the
 * expected texts both go through serialText, which keeps what is sent and what is looked for in
 * step.
 */
#include "benchdata.h"

#include "fillwatch.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace benchdata {

namespace {

// The index modulo 4 picks the kind of text, so any four entries in a row hold one of each; index
// 6 gives the three-line text ending in #6.
QString messageText(int index) {
    switch (index % 4) {
    case 0:
        return QStringLiteral("主播今天唱的歌太好听了！#%1").arg(index);
    case 1:
        return QStringLiteral("Hello from Berlin, love the stream! 🎉 #%1").arg(index);
    case 2:
        // Wraps over three lines of the bubble.
        return QStringLiteral("第一次来直播间，看了好久终于忍不住来留言了。主播每天都这么努力，真的很感动，"
                              "希望你一直保持这份热爱，我们会一直支持你的！加油加油加油！#%1")
            .arg(index);
    default:
        // Longer than the row shows, so it is cut.
        return QStringLiteral("🚀 ") +
               QStringLiteral("To the moon and back, every single night. ").repeated(10) +
               QString::number(index);
    }
}

QString serialText(int index, int serial) {
    return serial < 0 ? messageText(index) : QStringLiteral("[%1] ").arg(serial) + messageText(index);
}

} // namespace

// The amount is scattered but repeatable and stays within 1 to 2 000 000: index 1 gives 7920, and
// index 253 wraps round to 3508.
QJsonObject entry(int index, int serial) {
    const int userId = firstUserId + index;
    return QJsonObject{{"msg_id", QStringLiteral("m%1").arg(index)},
                       {"coins", (index * 7919) % 2000000 + 1},
                       {"msg", serialText(index, serial)},
                       {"user_id", userId},
                       {"user_img", QStringLiteral("http://127.0.0.1:9/avatars/%1.png").arg(userId)},
                       {"user_name", index % 2 ? QStringLiteral("Viewer %1").arg(index)
                                               : QStringLiteral("星河漫游者%1").arg(index)}};
}

QString listReplyText(int count, int serial) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(entry(i, serial));
    const QJsonObject reply{
        {"code", 0}, {"message", QString()}, {"body", QJsonObject{{"message_list", list}}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QStringList shownTexts(int count, int serial) {
    QStringList texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.append(FillWatch::shownText(serialText(i, serial)));
    return texts;
}

bool writeAvatar(const QString& path, int userId) {
    constexpr int size = 96;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((userId * 47) % 360, 160, 220));
    painter.drawEllipse(0, 0, size, size);
    // The painter has to let go of the image before it is saved.
    painter.end();
    return image.save(path, "PNG");
}

QList<int> sizesFrom(const QString& value) {
    QList<int> sizes;
    // Words and other unreadable parts convert to 0 and drop out with the negatives:
    // "1000,,x,-5,20" gives 1000 and 20.
    for (const QString& size : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (size.toInt() > 0)
            sizes.append(size.toInt());
    return sizes;
}

} // namespace benchdata
