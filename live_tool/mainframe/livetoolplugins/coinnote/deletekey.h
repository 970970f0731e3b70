#pragma once

#include <functional>

class QAbstractItemView;
class QRect;

// The Delete key acts only on what the streamer sees: on the current row when it is in sight, and
// otherwise the first press brings that row into view, so that only a second one asks to delete it.
class DeleteKey {
public:
    static void press(QAbstractItemView* list, const std::function<void(int)>& requestDelete);
    // Wholly inside the viewport; a row taller than the viewport, with its top in view.
    static bool isInSight(const QRect& row, const QRect& viewport);
};
