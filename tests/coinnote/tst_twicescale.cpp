#include "coinnoteitemwdg.h"
#include "decodedgrab.h"
#include "kxstylesheet.h"

#include <QLabel>
#include <QPainter>
#include <QtTest>

// Run at QT_SCALE_FACTOR=2: every widget paints at twice its size in device pixels, as on a 2x screen.
class tst_TwiceScale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowDrawsItsCoinFromThePictureMadeForTwiceTheSize();
    void rowDrawsItsAvatarWithEveryPixelOfThePicture();

private:
    // A styled row on a black surface, shown.
    struct ShownRow {
        QWidget host;
        CoinNoteItemWdg* row = new CoinNoteItemWdg(&host);
        explicit ShownRow(const QString& avatar) {
            QPalette palette;
            palette.setColor(QPalette::Window, Qt::black);
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            host.resize(430, 120);
            applyStyleSheet(&host, QStringLiteral(":/default/CoinNote.qss"), true);
            row->setItemData(avatar, QStringLiteral("Ann"), QStringLiteral("hi"), 5);
            host.show();
        }
    };

    QTemporaryDir dir;
};

void tst_TwiceScale::initTestCase() {
    QVERIFY(dir.isValid());
    QLabel probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    QVERIFY2(qFuzzyCompare(probe.devicePixelRatioF(), 2.0), "meant for QT_SCALE_FACTOR=2");
}

// The 12 px coin blown up to 24 device pixels would be soft; the 2x picture is drawn as it is.
void tst_TwiceScale::rowDrawsItsCoinFromThePictureMadeForTwiceTheSize() {
    ShownRow f{QString()};
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    auto* coin = f.row->findChild<QLabel*>(QStringLiteral("lbCoin"));
    const QImage drawn = coin->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn.devicePixelRatio(), 2.0);

    // The coin: the yellow pixels of the label's left part (the amount's text is white).
    QRect box;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width() / 2; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c.red() > 120 && c.green() > 80 && c.blue() < 80)
                box |= QRect(x, y, 1, 1);
        }
    QVERIFY(!box.isEmpty());
    QVERIFY2(box.width() >= 22 && box.width() <= 24, qPrintable(QString::number(box.width())));

    // The same place painted with the 2x picture over the label's background.
    const QPoint origin = box.center() - QPoint(11, 11);
    QImage expected = drawn.copy(QRect(origin, QSize(24, 24)));
    expected.setDevicePixelRatio(1);
    expected.fill(drawn.pixelColor(origin));
    QPainter painter(&expected);
    QImage gold(QStringLiteral(":/default/Gold@2x.svg"));
    gold.setDevicePixelRatio(1); // its name says 2x; here its pixels are laid one to one
    QCOMPARE(gold.size(), QSize(24, 24));
    painter.drawImage(0, 0, gold);
    painter.end();
    int best = 24 * 24;
    // Within a pixel of where the box says, the closest match.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QImage found = drawn.copy(QRect(origin + QPoint(dx, dy), QSize(24, 24)));
            int differing = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    differing += qAbs(qGray(found.pixel(x, y)) - qGray(expected.pixel(x, y))) > 24 ? 1 : 0;
            best = qMin(best, differing);
        }
    QVERIFY2(best < 12, qPrintable(QString::number(best)));
}

// A 64 px picture of one-pixel squares: at 2x the 32 px avatar shows each of them.
void tst_TwiceScale::rowDrawsItsAvatarWithEveryPixelOfThePicture() {
    QImage checks(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checks.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
    const QString path = dir.filePath(QStringLiteral("815.png"));
    QVERIFY(checks.save(path));
    ShownRow f(path);
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    auto* avatar = f.row->findChild<QLabel*>(QStringLiteral("lbImg"));
    const QImage drawn = decodedgrab::grab(avatar).convertToFormat(QImage::Format_ARGB32);
    for (int x = 20; x < 44; ++x)
        QCOMPARE(drawn.pixelColor(x, 32), QColor((x + 32) % 2 ? Qt::white : Qt::black));
}

QTEST_MAIN(tst_TwiceScale)
#include "tst_twicescale.moc"
