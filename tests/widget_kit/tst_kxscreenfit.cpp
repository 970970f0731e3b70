#include "kxscreenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class tst_KxScreenFit : public QObject {
    Q_OBJECT

private slots:
    void windowIsPlacedInsideItsScreenAndNoTallerThanIt_data();
    void windowIsPlacedInsideItsScreenAndNoTallerThanIt();
};

void tst_KxScreenFit::windowIsPlacedInsideItsScreenAndNoTallerThanIt_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("placed"); // on the offscreen platform's 800 x 600 screen

    // A window that fits stays where it is; one past an edge comes back no further than it must; one
    // taller than the screen becomes as tall as the screen, its width unchanged.
    QTest::addRow("inside") << QRect(100, 100, 200, 300) << QRect(100, 100, 200, 300);
    QTest::addRow("past the bottom right") << QRect(700, 500, 200, 300) << QRect(600, 300, 200, 300);
    QTest::addRow("past the top left") << QRect(-50, -20, 200, 300) << QRect(0, 0, 200, 300);
    QTest::addRow("taller than the screen") << QRect(100, 100, 200, 900) << QRect(100, 0, 200, 600);
}

void tst_KxScreenFit::windowIsPlacedInsideItsScreenAndNoTallerThanIt() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, placed);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));

    QWidget window(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    window.setFixedSize(wanted.size());
    window.move(wanted.topLeft());
    KxScreenFit::fitWindow(&window);
    QCOMPARE(window.geometry(), placed);
    // Again, as at the next opening: nothing changes further.
    KxScreenFit::fitWindow(&window);
    QCOMPARE(window.geometry(), placed);
    QCOMPARE(window.minimumHeight(), placed.height());
    QCOMPARE(window.maximumHeight(), placed.height());
}

QTEST_MAIN(tst_KxScreenFit)
#include "tst_kxscreenfit.moc"
