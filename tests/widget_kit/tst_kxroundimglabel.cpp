#include "decodedgrab.h"
#include "kxroundimglabel.h"
#include "privatetempdir.h"
#include "testpictures.h"

#include <QTemporaryDir>

#include <QtTest>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QColor kBorder(0x20, 0x21, 0x23);
const QColor kPicture(Qt::red);
const QColor kSurface(Qt::blue);
const QString borderPath = QStringLiteral(":/default/AvatarBorder.png");

// The surface behind the label; grab() shows it wherever the label paints nothing.
struct Host : QWidget {
    Host() {
        QPalette palette;
        palette.setColor(QPalette::Window, kSurface);
        setPalette(palette);
        setAutoFillBackground(true);
        resize(60, 60);
    }
};

// Pixels of a grab that the test reads: a corner of the avatar square, its centre, a point below the
// centre that a wide picture kept in proportion does not reach, and a point outside the square.
struct Probe {
    QColor corner;
    QColor centre;
    QColor lowerMiddle;
    QColor outside;
};

Probe probe(QWidget* label) {
    const QImage image = decodedgrab::grab(label);
    return {image.pixelColor(1, 1), image.pixelColor(16, 12), image.pixelColor(16, 26),
            image.pixelColor(36, 36)};
}

// The label as a screen of this device pixel ratio shows it, on the surface's colour.
// The first rendering asks for the picture at that ratio; the one after its decode shows it.
QImage renderedAt(KxRoundImgLabel* label, qreal ratio) {
    QPixmap canvas(label->size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    const QDeadlineTimer deadline(10000);
    do {
        while (label->isDecoding() && !deadline.hasExpired())
            QTest::qWait(5);
        canvas.fill(kSurface);
        label->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    } while (label->isDecoding() && !deadline.hasExpired());
    return canvas.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the paint events of the widget it filters.
struct PaintCounter : QObject {
    int* count;
    explicit PaintCounter(int* c)
        : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++*count;
        return false;
    }
};

} // namespace

class tst_KxRoundImgLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void paintsBorderOrMask_data();
    void paintsBorderOrMask();
    void newPathsShowAtTheNextPaintOnly();
    void paintLeavesTheDecodeToTheBackground();
    void roundedPixmapOfNullPixmapIsNull();
    void atTwiceTheResolutionThePictureKeepsItsDetail_data();
    void atTwiceTheResolutionThePictureKeepsItsDetail();
    void roundEdgeIsSmoothedAndNothingIsDrawnOutsideTheCircle_data();
    void roundEdgeIsSmoothedAndNothingIsDrawnOutsideTheCircle();
    void fifoAtThePicturePathIsNeverWaitedOn_data();
    void fifoAtThePicturePathIsNeverWaitedOn();

private:
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

void tst_KxRoundImgLabel::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(testpictures::writePng(file("square.png"), QSize(64, 64), kPicture));
    QVERIFY(testpictures::writePng(file("wide.png"), QSize(80, 40), kPicture));
    // One-pixel black and white squares: detail that a 32 px copy blown up to 64 loses.
    QImage checks(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checks.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
    QVERIFY(checks.save(file("checks.png")));
}

void tst_KxRoundImgLabel::paintsBorderOrMask_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("withBorder");
    QTest::addColumn<QColor>("corner");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<QColor>("lowerMiddle");

    // Both ways of rounding, each with a square picture, a wide one (kept in proportion under a border,
    // stretched under the mask) and an unreadable one.
    const QColor none = kSurface;
    QTest::addRow("border over square picture") << "square.png" << true << kBorder << kPicture << kPicture;
    QTest::addRow("mask on square picture") << "square.png" << false << none << kPicture << kPicture;
    QTest::addRow("border keeps wide picture's proportions")
        << "wide.png" << true << kBorder << kPicture << none;
    QTest::addRow("mask stretches wide picture") << "wide.png" << false << none << kPicture << kPicture;
    QTest::addRow("unreadable picture under border") << "missing.png" << true << kBorder << none << none;
    QTest::addRow("unreadable picture with mask") << "missing.png" << false << none << none << none;
}

void tst_KxRoundImgLabel::paintsBorderOrMask() {
    QFETCH(QString, picture);
    QFETCH(bool, withBorder);
    QFETCH(QColor, corner);
    QFETCH(QColor, centre);
    QFETCH(QColor, lowerMiddle);

    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->setText("never drawn");
    label->resize(40, 40); // larger than the 32 x 32 avatar
    label->setRadius(16);
    label->setImagePath(file(picture), withBorder ? borderPath : QString());

    const Probe p = probe(label);
    QCOMPARE(p.corner.rgba(), corner.rgba());
    QCOMPARE(p.centre.rgba(), centre.rgba());
    QCOMPARE(p.lowerMiddle.rgba(), lowerMiddle.rgba());
    QCOMPARE(p.outside.rgba(), kSurface.rgba());
}

void tst_KxRoundImgLabel::newPathsShowAtTheNextPaintOnly() {
    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(16);
    label->setImagePath(file("later.png"), borderPath);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(probe(label).centre.rgba(), kSurface.rgba());

    // The avatar download writes the file after the row was built: nothing asks for a repaint, the next
    // one shows it.
    QVERIFY(testpictures::writePng(file("later.png"), QSize(64, 64), kPicture));
    int paints = 0;
    PaintCounter counter(&paints);
    label->installEventFilter(&counter);
    label->setImagePath(file("later.png"), borderPath);
    label->setRadius(16);
    QCoreApplication::processEvents();
    QCOMPARE(paints, 0);
    QCOMPARE(probe(label).centre.rgba(), kPicture.rgba());
    label->removeEventFilter(&counter);
}

// The paint only asks: until the decode comes back through the event loop the label draws what it draws
// for an unreadable picture, and the picture shows at the repaint that follows by itself.
void tst_KxRoundImgLabel::paintLeavesTheDecodeToTheBackground() {
    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(16);
    label->setImagePath(file("square.png"), QString());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage first = label->grab().toImage();
    QVERIFY(label->isDecoding());
    QCOMPARE(first.pixelColor(16, 12).rgba(), kSurface.rgba());
    int paints = 0;
    PaintCounter counter(&paints);
    label->installEventFilter(&counter);
    QTRY_VERIFY(!label->isDecoding());
    QTRY_VERIFY(paints > 0);
    label->removeEventFilter(&counter);
    QCOMPARE(label->grab().toImage().pixelColor(16, 12).rgba(), kPicture.rgba());
}

void tst_KxRoundImgLabel::roundedPixmapOfNullPixmapIsNull() {
    QVERIFY(roundedPixmap(QPixmap(), 16).isNull());
    const QPixmap round = roundedPixmap(QPixmap(file("wide.png")), 16);
    QCOMPARE(round.size(), QSize(32, 32));
}

void tst_KxRoundImgLabel::atTwiceTheResolutionThePictureKeepsItsDetail_data() {
    QTest::addColumn<bool>("withBorder");
    QTest::addRow("cut to its circle") << false;
    QTest::addRow("under a border picture") << true;
}

// At 2x the 32 px avatar has 64 device pixels: a 64 px picture shows every one of its pixels.
void tst_KxRoundImgLabel::atTwiceTheResolutionThePictureKeepsItsDetail() {
    QFETCH(bool, withBorder);
    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(16);
    label->setImagePath(file("checks.png"), withBorder ? borderPath : QString());

    const QImage image = renderedAt(label, 2.0);
    QCOMPARE(image.size(), QSize(80, 80));
    for (int x = 20; x < 44; ++x) {
        QVERIFY2(image.pixelColor(x, 32) != image.pixelColor(x + 1, 32), qPrintable(QString::number(x)));
        QCOMPARE(image.pixelColor(x, 32), QColor((x + 32) % 2 ? Qt::white : Qt::black));
    }
}

void tst_KxRoundImgLabel::roundEdgeIsSmoothedAndNothingIsDrawnOutsideTheCircle_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addRow("1x") << 1.0;
    QTest::addRow("1.5x") << 1.5;
    QTest::addRow("2x") << 2.0;
}

// Cut to its circle, the avatar leaves the corners of its square to what is behind (a hovered row's colour,
// not a dark square), and its edge blends into it at the screen's resolution.
void tst_KxRoundImgLabel::roundEdgeIsSmoothedAndNothingIsDrawnOutsideTheCircle() {
    QFETCH(qreal, ratio);
    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(16);
    label->setImagePath(file("square.png"), QString());

    const QImage image = renderedAt(label, ratio);
    const int side = qRound(32 * ratio);
    const qreal centre = side / 2.0;
    int blended = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const qreal distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            const QColor pixel = image.pixelColor(x, y);
            if (distance > centre + 1)
                QCOMPARE(pixel, kSurface);
            else if (distance < centre - 1)
                QCOMPARE(pixel, kPicture);
            else if (pixel != kSurface && pixel != kPicture)
                ++blended;
        }
    }
    // Along the whole edge, about one blended pixel per device pixel of its length.
    QVERIFY2(blended > 3 * side, qPrintable(QString::number(blended)));
}

void tst_KxRoundImgLabel::fifoAtThePicturePathIsNeverWaitedOn_data() {
    QTest::addColumn<bool>("withBorder");
    QTest::addColumn<bool>("throughLink"); // the picture's path a link to the FIFO
    QTest::addRow("cut to its circle") << false << false;
    QTest::addRow("under a border picture") << true << false;
    QTest::addRow("through a symbolic link") << false << true;
}

// Whoever can write into the picture folder can put a FIFO where a picture is expected; opening it to read
// waits for a writer. The label paints without one: it draws what it draws for an unreadable picture. Should
// the paint wait after all, a helper thread lets it go after a while (as a writer that closes at once) and
// the test fails, rather than hanging.
void tst_KxRoundImgLabel::fifoAtThePicturePathIsNeverWaitedOn() {
    QFETCH(bool, withBorder);
    QFETCH(bool, throughLink);
    PrivateTempDir folder;
    const QString fifo = folder.filePath(QStringLiteral("815.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString path = fifo;
    if (throughLink) {
        path = folder.filePath(QStringLiteral("9.png"));
        QVERIFY(QFile::link(fifo, path));
    }

    std::mutex mutex;
    std::condition_variable painted;
    bool done = false;
    bool rescued = false;
    std::thread rescuer([&]() {
        std::unique_lock<std::mutex> lock(mutex);
        if (painted.wait_for(lock, std::chrono::seconds(20), [&]() { return done; }))
            return;
        rescued = true;
        lock.unlock();
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    });

    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(16);
    label->setImagePath(path, withBorder ? borderPath : QString());
    const Probe p = probe(label);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    painted.notify_all();
    rescuer.join();

    QVERIFY2(!rescued, "the paint waited on the FIFO");
    QCOMPARE(p.centre.rgba(), kSurface.rgba());
    QCOMPARE(p.corner.rgba(), (withBorder ? kBorder : kSurface).rgba());
}

QTEST_MAIN(tst_KxRoundImgLabel)
#include "tst_kxroundimglabel.moc"
