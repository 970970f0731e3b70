#include "kxpicrenderer.h"
#include "testpictures.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_KxPicRenderer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void detectsKindInOrder_data();
    void detectsKindInOrder();
    void failedLoadKeepsPreviousSize();
    void animatedPictureLoopsAndAsksForUpdates();
    void loadingAStillPictureReleasesTheMovie();
    void renderDrawsEachKindIntoItsRectangle_data();
    void renderDrawsEachKindIntoItsRectangle();

private:
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

void tst_KxPicRenderer::initTestCase() {
    QVERIFY(dir.isValid());
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"10\">"
                           "<rect width=\"30\" height=\"10\" fill=\"#ff0000\"/></svg>";
    for (const QString& name : {QStringLiteral("wide.svg"), QStringLiteral("wide.SVG")}) {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(svg);
    }
    QVERIFY(testpictures::writePng(file("still.png"), QSize(20, 10), Qt::red));
    QVERIFY(testpictures::writeGif(file("anim.gif"), QSize(4, 3), {Qt::red, Qt::green}));
    QVERIFY(testpictures::writeGif(file("single.gif"), QSize(5, 2), {Qt::red}));
}

void tst_KxPicRenderer::detectsKindInOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");

    // One row per step of the detection order, plus the two cases the suffix alone would get wrong: an
    // upper-case suffix and a GIF with a single frame.
    QTest::addRow("svg by suffix") << "wide.svg" << int(KxPicRenderer::Svg) << QSize(30, 10);
    // The suffix test is case-sensitive, so the still-image step comes first; it reads SVG only where
    // Qt's SVG image plugin is installed, otherwise the later SVG step finds it.
    const bool imageReaderHasSvg = QImageReader::supportedImageFormats().contains("svg");
    QTest::addRow("SVG upper case") << "wide.SVG"
                                    << int(imageReaderHasSvg ? KxPicRenderer::Image : KxPicRenderer::Svg)
                                    << QSize(30, 10);
    QTest::addRow("png") << "still.png" << int(KxPicRenderer::Image) << QSize(20, 10);
    QTest::addRow("animated gif") << "anim.gif" << int(KxPicRenderer::Movie) << QSize(4, 3);
    QTest::addRow("single-frame gif is still") << "single.gif" << int(KxPicRenderer::Image) << QSize(5, 2);
    QTest::addRow("missing file") << "missing.png" << int(KxPicRenderer::None) << QSize(-1, -1);
}

void tst_KxPicRenderer::detectsKindInOrder() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QSize, size);

    KxPicRenderer renderer;
    renderer.setPath(file(name));
    QCOMPARE(renderer.kind(), kind);
    QCOMPARE(renderer.size(), size);
    QCOMPARE(renderer.movie() != nullptr, kind == KxPicRenderer::Movie);
}

void tst_KxPicRenderer::failedLoadKeepsPreviousSize() {
    KxPicRenderer renderer;
    renderer.setPath(file("still.png"));
    renderer.setPath(file("missing.png"));
    QCOMPARE(renderer.kind(), int(KxPicRenderer::None));
    QCOMPARE(renderer.size(), QSize(20, 10));

    QImage canvas(30, 30, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    renderer.render(&painter, QRect(0, 0, 30, 30));
    painter.end();
    QCOMPARE(canvas.pixelColor(5, 5).alpha(), 0);
}

void tst_KxPicRenderer::animatedPictureLoopsAndAsksForUpdates() {
    KxPicRenderer renderer;
    QSignalSpy updates(&renderer, &KxPicRenderer::sglNeedUpdate);
    renderer.setPath(file("anim.gif"));
    QVERIFY(renderer.movie());
    // The file plays once; more frame changes than it has frames means it started over.
    QTRY_VERIFY(updates.count() > 5);
    QCOMPARE(renderer.movie()->state(), QMovie::Running);
}

void tst_KxPicRenderer::loadingAStillPictureReleasesTheMovie() {
    KxPicRenderer renderer;
    renderer.setPath(file("anim.gif"));
    QPointer<QMovie> movie = renderer.movie();
    QVERIFY(movie);
    renderer.setPath(file("still.png"));
    QVERIFY(!renderer.movie());
    QVERIFY(movie.isNull());
}

void tst_KxPicRenderer::renderDrawsEachKindIntoItsRectangle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");

    // All three pictures are wider than tall and go into the square (10, 10, 20, 20): SVGs and movies
    // stretch to it, still images keep their aspect ratio at the rectangle's top-left corner.
    QTest::addRow("svg stretched") << "wide.svg" << QPoint(20, 28) << QPoint(5, 5);
    QTest::addRow("image kept in proportion at the top") << "still.png" << QPoint(20, 12) << QPoint(20, 25);
    QTest::addRow("movie frame stretched") << "anim.gif" << QPoint(28, 28) << QPoint(32, 32);
}

void tst_KxPicRenderer::renderDrawsEachKindIntoItsRectangle() {
    QFETCH(QString, name);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);

    KxPicRenderer renderer;
    renderer.setPath(file(name));
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    renderer.render(&painter, QRect(10, 10, 20, 20));
    painter.end();
    QCOMPARE(canvas.pixelColor(inside), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(outside).alpha(), 0);
}

QTEST_MAIN(tst_KxPicRenderer)
#include "tst_kxpicrenderer.moc"
