// Hostile avatars against the round label as the rows use it: 30 SVG "pictures" (115 000 circles each,
// declaring 64 x 64) and 100 PNGs of 4096 x 4096 in one colour, every file named .png as the avatar cache
// names them. For each: the longest repaint() of all the labels and the GUI thread's longest turn until
// every decode has come back and a while after, and the resident memory it took at its peak (VmHWM, reset
// before) and kept once the labels are gone.

#include "benchtable.h"
#include "kxpictureloader.h"
#include "kxroundimglabel.h"
#include "privatebenchenvironment.h"
#include "residentmemory.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double frameGoalMs = 16;
constexpr qint64 memoryGoalKiB = 60 * 1024;

QByteArray svgOfCircles(int circles) {
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">");
    for (int i = 0; i < circles; ++i)
        svg += "<circle cx=\"" + QByteArray::number(i % 64) + "\" cy=\"" + QByteArray::number(i / 64 % 64) +
               "\" r=\"30\" fill=\"#e04020\" fill-opacity=\"0.5\"/>";
    return svg + "</svg>";
}

QByteArray oneColourPng(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0x40, 0x20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The peak resident figure starts again from what is resident now.
void resetPeak() {
    // Written as the kernel expects it: no truncation, one write.
    const int refs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (refs < 0 || ::write(refs, "5", 1) != 1)
        qFatal("cannot reset the peak resident figure");
    ::close(refs);
}

struct Figures {
    double longestRepaintMs = 0;
    double medianRepaintMs = 0;
    double longestTurnMs = 0;
    double settleMs = 0;
    qint64 peakAddedKiB = 0;
    qint64 keptAfterKiB = 0;
    qint64 cacheBytes = 0;
};

// The GUI thread's longest turn while it lives: the longest gap between two shots of a zero timer.
class TurnWatch {
public:
    TurnWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, since.nsecsElapsed() / 1e6);
            since.restart();
        });
        timer.start(0);
        since.start();
    }
    double longestMs = 0;

private:
    QTimer timer;
    QElapsedTimer since;
};

bool anyDecoding(const std::vector<KxRoundImgLabel*>& labels) {
    return std::any_of(labels.begin(), labels.end(), [](KxRoundImgLabel* l) { return l->isDecoding(); });
}

Figures run(const QStringList& paths) {
    Figures figures;
    const qint64 before = trimmedResidentKiB();
    resetPeak();
    const qint64 peakBase = statusKiB("VmHWM:");
    auto host = std::make_unique<QWidget>();
    // Ten a row: a window of about the list's size, not a strip thousands of pixels tall.
    auto* layout = new QGridLayout(host.get());
    std::vector<KxRoundImgLabel*> labels;
    for (const QString& path : paths) {
        auto* label = new KxRoundImgLabel(host.get());
        label->setFixedSize(32, 32);
        label->setRadius(16);
        label->setImagePath(path, QString());
        layout->addWidget(label, int(labels.size()) / 10, int(labels.size()) % 10);
        labels.push_back(label);
    }
    host->show();
    if (!QTest::qWaitForWindowExposed(host.get()))
        qFatal("the labels were never shown");
    TurnWatch turns;
    QElapsedTimer settle;
    settle.start();
    const QDeadlineTimer deadline(300000);
    // Repainted as a scrolling list would be, until every picture asked for is back, then a few more.
    std::vector<double> repaints;
    for (int extra = 0; extra < 10 && !deadline.hasExpired();) {
        QElapsedTimer paint;
        paint.start();
        host->repaint();
        repaints.push_back(paint.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!anyDecoding(labels))
            ++extra;
        else
            figures.settleMs = settle.nsecsElapsed() / 1e6;
    }
    figures.longestTurnMs = turns.longestMs;
    std::sort(repaints.begin(), repaints.end());
    figures.longestRepaintMs = repaints.back();
    figures.medianRepaintMs = repaints[repaints.size() / 2];
    figures.cacheBytes = KxPictureLoader::instance().cachedBytes();
    figures.peakAddedKiB = statusKiB("VmHWM:") - peakBase;
    host.reset();
    QCoreApplication::processEvents();
    figures.keptAfterKiB = trimmedResidentKiB() - before;
    return figures;
}

QStringList written(const QDir& dir, const QString& stem, int count, const QByteArray& bytes) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(stem).arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        paths << path;
    }
    return paths;
}

void addRows(BenchTable& table, const QString& name, const Figures& f, bool memoryGoal) {
    table.addCells({name, QStringLiteral("%1 ms").arg(f.medianRepaintMs, 0, 'f', 2),
                    QStringLiteral("%1 ms").arg(f.longestRepaintMs, 0, 'f', 2),
                    QStringLiteral("%1 ms").arg(f.longestTurnMs, 0, 'f', 2),
                    QStringLiteral("%1 ms").arg(f.settleMs, 0, 'f', 0), BenchTable::formatKiB(f.peakAddedKiB),
                    BenchTable::formatKiB(f.keptAfterKiB), BenchTable::formatKiB(f.cacheBytes / 1024),
                    BenchTable::verdict(f.longestRepaintMs <= frameGoalMs && f.longestTurnMs <= frameGoalMs &&
                                        (!memoryGoal || f.peakAddedKiB <= memoryGoalKiB))});
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QByteArray svg = svgOfCircles(115000);
    const QByteArray png = oneColourPng(4096);
    const QStringList svgPaths = written(QDir(dir.path()), QStringLiteral("svg"), 30, svg);
    const QStringList pngPaths = written(QDir(dir.path()), QStringLiteral("png"), 100, png);

    BenchTable table(QStringLiteral("Hostile avatars in round labels (mask, 32 px)"));
    table.setHeader({QStringLiteral("case"), QStringLiteral("median repaint"),
                     QStringLiteral("longest repaint"), QStringLiteral("longest turn"),
                     QStringLiteral("all decoded after"), QStringLiteral("peak added"),
                     QStringLiteral("kept after"), QStringLiteral("cache"), QStringLiteral("goal")});
    addRows(table, QStringLiteral("30 SVG (%1 MB each)").arg(svg.size() / 1e6, 0, 'f', 1), run(svgPaths),
            false);
    addRows(table, QStringLiteral("100 PNG 4096² (%1 KB each)").arg(png.size() / 1e3, 0, 'f', 1),
            run(pngPaths), true);
    table.addNote(
        QStringLiteral("goals: no repaint and no turn over 16 ms; 100 pictures of 4096²: peak +60 MiB "
                       "at most"));
    table.print();
    return 0;
}
