#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The heights messages were measured at, so that a record the search left out and lets in again, or a list
// sorted back, is not measured a second time: at 100 000 records measuring takes seconds. Bounded by the
// list it serves; kept only while the rows' fonts and widths stay, which they do for the list's life.
class HeightMemo {
public:
    using Measure = std::function<int(const QString& msg)>;

    // The message's height, measured only the first time.
    int height(const QString& msg, const Measure& measure);
    // Forgets everything once it holds far more messages than a list of this many records needs.
    void fitTo(int records);

private:
    QHash<QString, int> heights;
};
