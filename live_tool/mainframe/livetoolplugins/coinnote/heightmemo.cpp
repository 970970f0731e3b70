#include "heightmemo.h"

int HeightMemo::height(const QString& msg, const Measure& measure) {
    const auto known = heights.constFind(msg);
    if (known != heights.constEnd())
        return known.value();
    const int measured = measure(msg);
    heights.insert(msg, measured);
    return measured;
}

void HeightMemo::fitTo(int records) {
    // Twice the list and some: messages of the lists before fall out at once rather than one by one.
    if (heights.size() > 2 * records + 1024)
        heights = QHash<QString, int>();
}
