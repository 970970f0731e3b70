// Scrolling the shown dialog's list of 10 000 messages: a wheel notch, a page, and the scroll bar dragged to
// the middle and to the end and back, each step timed from the input to the frame painted (the rows coming
// into view filled, the viewport repainted).

#include "benchtable.h"
#include "coinnotedlg.h"
#include "coinnotelist.h"
#include "managerfixture.h"
#include "privatebenchenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int entries = 10000;
constexpr int stepsPerKind = 60;
constexpr qint64 stepGoalNs = 4000000;

struct Figures {
    QList<qint64> ns;

    // Sorts a copy, so ns keeps the order of the steps. With 60 steps it takes index 30, the upper
    // of the two middle values; -1 stands for no steps.
    qint64 median() const {
        QList<qint64> sorted = ns;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? -1 : sorted.at(sorted.size() / 2);
    }
    qint64 worst() const { return ns.isEmpty() ? -1 : *std::max_element(ns.begin(), ns.end()); }
};

// One step: the input, everything it left for the event loop, and the frame.
qint64 timeStep(CoinNoteList* list, const std::function<void()>& input) {
    QElapsedTimer clock;
    clock.start();
    input();
    // Delivers what the input posted at once, so that this work counts towards its own step and
    // not a later one.
    QCoreApplication::sendPostedEvents();
    // repaint() paints before it returns, whereas update() would only ask for a paint and leave it
    // out of the time.
    list->viewport()->repaint();
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    ManagerFixture fixture;
    fixture.writeAvatars(100);
    CoinNoteDlg* dialog = fixture.dialog();
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        qFatal("the dialog was never exposed");
    auto* list = qobject_cast<CoinNoteList*>(fixture.list());
    QSignalSpy shown(list, &CoinNoteList::sglListShown);
    dialog->setMessageList(fixture.records(entries, 1));
    if (!shown.wait(120000))
        qFatal("the list was never shown");
    // The steps are timed on a list whose every height is measured: the first screen comes before the
    // rest are, and the steps taken meanwhile also measure what they bring into sight.
    if (!QTest::qWaitFor([list]() { return list->estimatedHeights() == 0; }, 120000))
        qFatal("the list's heights were never all measured");
    QTest::qWait(50);
    QScrollBar* bar = list->verticalScrollBar();
    const QPoint at = list->viewport()->rect().center();

    Figures wheel;
    for (int i = 0; i < stepsPerKind; ++i) {
        wheel.ns.append(timeStep(list, [&] {
            QWheelEvent notch(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &notch);
        }));
    }
    Figures page;
    for (int i = 0; i < stepsPerKind; ++i)
        page.ns.append(timeStep(list, [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }));
    const auto drag = [&](int to) {
        Figures figures;
        for (int i = 0; i < stepsPerKind; ++i) {
            const int target = i % 2 ? 0 : to;
            figures.ns.append(timeStep(list, [&] {
                bar->setSliderDown(true);
                bar->setSliderPosition(target);
                bar->setSliderDown(false);
            }));
        }
        return figures;
    };
    const Figures middle = drag(bar->maximum() / 2);
    const Figures end = drag(bar->maximum());

    BenchTable table(
        QStringLiteral("bench_scroll: one step at %1 rows, input to frame painted").arg(entries));
    table.setHeader({QStringLiteral("step"), QStringLiteral("steps"), QStringLiteral("median"),
                     QStringLiteral("worst"), QStringLiteral("goal")});
    const auto row = [&table](const QString& name, const Figures& f) {
        table.addCells(
            {name, QString::number(f.ns.size()), BenchTable::formatNs(f.median()),
             BenchTable::formatNs(f.worst()),
             QStringLiteral("median <= 4 ms: %1").arg(BenchTable::verdict(f.median() <= stepGoalNs))});
    };
    row(QStringLiteral("wheel notch"), wheel);
    row(QStringLiteral("page down"), page);
    row(QStringLiteral("drag to the middle and back"), middle);
    row(QStringLiteral("drag to the end and back"), end);
    table.addNote(
        QStringLiteral("a step: the input, the events it posted, and a repaint of the viewport; the "
                       "dialog shown offscreen with the stylesheet, avatars on disk for the first 100."));
    table.print();
    return 0;
}
