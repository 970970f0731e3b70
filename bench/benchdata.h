#pragma once

#include <QJsonObject>
#include <QString>

// Sample paid messages as the server sends them: a mix of short and long, Chinese and Latin texts with
// emoji, amounts from 1 to millions, one payer per entry. The same entries serve every benchmark.
namespace benchdata {

constexpr int firstUserId = 10000;

QJsonObject entry(int index);
// The server's whole answer to the list request with `count` entries, as compact JSON text.
QString listReplyText(int count);
// A payer's picture as the sandbox draws it: a 96 x 96 coloured disc, saved as PNG.
bool writeAvatar(const QString& path, int userId);

} // namespace benchdata
