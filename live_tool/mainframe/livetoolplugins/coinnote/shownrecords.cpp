/*
 * Turns row heights into running tops, which recordAtY then searches by halves, so recountTops
 * must run first.
 */
#include "shownrecords.h"

#include <algorithm>

void ShownRecords::recountTops() {
    ++revision;
    tops.resize(heights.size() + 1);
    int y = 0;
    for (int i = 0; i < heights.size(); ++i) {
        tops[i] = y;
        y += heights.at(i);
    }
    tops[heights.size()] = y;
}

int ShownRecords::recordAtY(int y) const {
    // The content's height, last in tops, is not searched: heights 10 and 20 give tops 0, 10, 30,
    // and y = 10 finds row 1.
    const auto at = std::upper_bound(tops.begin(), tops.end() - 1, y);
    return qBound(0, int(at - tops.begin()) - 1, qMax(0, heights.size() - 1));
}
