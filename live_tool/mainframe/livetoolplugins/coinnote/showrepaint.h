#pragma once

class QWidget;

// Showing a window asks each of its controls to repaint itself on a later turn; where the window system's
// first paint of the window comes before those requests (it paints every control already), they would
// paint the whole window a second time. Taken at once as the window shows, they join the first paint.
class ShowRepaint {
public:
    // Right after `window` was shown.
    static void joinFirstPaint(QWidget* window);
};
