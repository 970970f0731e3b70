#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Readies a window that is not shown yet, one step an idle turn, in order: what its first showing would
// otherwise do at the streamer's click (its sheet, polish, layout, a first paint that loads fonts and
// pictures) is then done ahead of it. Whoever needs a step's result sooner asks for it, and it is done at
// once with the steps before it; each step runs once.
class OpeningWarmUp : public QObject {
public:
    OpeningWarmUp(QList<std::function<void()>> steps, QObject* parent);

    // Runs the steps up to `step` (an index into the steps) that have not run yet.
    void runUpTo(int step);
    // Drops the steps not yet run.
    void cancel();
    bool isDone() const { return next >= steps.size(); }

private:
    void runNextOnIdle();

    QList<std::function<void()>> steps;
    int next = 0;
};
