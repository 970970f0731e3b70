#include "kxroundimglabel.h"
#include "testpictures.h"

#include <QTemporaryDir>
#include <QtTest>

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
    const QImage image = label->grab().toImage();
    return {image.pixelColor(1, 1), image.pixelColor(16, 12), image.pixelColor(16, 26),
            image.pixelColor(36, 36)};
}

} // namespace

class tst_KxRoundImgLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void paintsBorderOrMask_data();
    void paintsBorderOrMask();
    void newPathsShowAtTheNextPaintOnly();
    void roundedPixmapOfNullPixmapIsNull();

private:
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

void tst_KxRoundImgLabel::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(testpictures::writePng(file("square.png"), QSize(64, 64), kPicture));
    QVERIFY(testpictures::writePng(file("wide.png"), QSize(80, 40), kPicture));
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
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c)
            : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    label->installEventFilter(&counter);
    label->setImagePath(file("later.png"), borderPath);
    label->setRadius(16);
    QCoreApplication::processEvents();
    QCOMPARE(paints, 0);
    QCOMPARE(probe(label).centre.rgba(), kPicture.rgba());
    label->removeEventFilter(&counter);
}

void tst_KxRoundImgLabel::roundedPixmapOfNullPixmapIsNull() {
    QVERIFY(roundedPixmap(QPixmap(), 16).isNull());
    const QPixmap round = roundedPixmap(QPixmap(file("wide.png")), 16);
    QCOMPARE(round.size(), QSize(32, 32));
}

QTEST_MAIN(tst_KxRoundImgLabel)
#include "tst_kxroundimglabel.moc"
