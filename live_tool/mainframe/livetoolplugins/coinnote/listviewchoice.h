#pragma once

#include <QString>

// What the streamer chose to see of the list: the search typed and the order. Held by the manager, so that
// it outlives the window's reopenings and every refresh while the module is loaded.
struct ListViewChoice {
    enum Sort { ServerOrder = 0, CoinsHighFirst = 1 };

    QString query;
    Sort sort = ServerOrder;
};
