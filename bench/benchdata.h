#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Sample paid messages as the server sends them: a mix of short and long, Chinese and Latin texts with
// emoji, amounts from 1 to millions, one payer per entry. The same entries serve every benchmark.
namespace benchdata {

constexpr int firstUserId = 10000;

// With a serial of 0 or more, every text starts with it, so that no two lists share a text: a row that
// shows a list's first text then cannot be a row left over from an earlier list.
QJsonObject entry(int index, int serial = -1);
// The server's whole answer to the list request with `count` entries, as compact JSON text.
QString listReplyText(int count, int serial = -1);
// The message texts of those entries, as a row shows them (cut at 400 characters).
QStringList shownTexts(int count, int serial = -1);
// A payer's picture as the sandbox draws it: a 96 x 96 coloured disc, saved as PNG.
bool writeAvatar(const QString& path, int userId);
// The list sizes an option such as --sizes=1000,10000 names: its positive numbers, in order.
QList<int> sizesFrom(const QString& value);

} // namespace benchdata
