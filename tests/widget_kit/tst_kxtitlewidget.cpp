#include "kxstylesheet.h"
#include "kxtitlewidget.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local = widget->mapFromGlobal(global);
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A frameless dialog with a title bar across its top, shown at a known place.
struct TitledDialog {
    QDialog dialog;
    KxTitleWidget* title = new KxTitleWidget(&dialog);

    TitledDialog() {
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.resize(200, 100);
        dialog.move(100, 100);
        title->setObjectName("widgetTitle");
        title->setGeometry(0, 0, 200, 35);
        dialog.show();
    }
};

} // namespace

class tst_KxTitleWidget : public QObject {
    Q_OBJECT

private slots:
    void leftDragMovesWindowByCursorDisplacement();
    void dragWithoutLeftButtonMovesNothing_data();
    void dragWithoutLeftButtonMovesNothing();
    void pressOnTitleLabelDragsButNotOnCloseButton();
    void titleWithoutParentMovesNothing();
    void dragStopsWhereTheTitleBarWouldLeaveTheScreen();
    void stylesheetBackgroundIsPainted_data();
    void stylesheetBackgroundIsPainted();
};

void tst_KxTitleWidget::leftDragMovesWindowByCursorDisplacement() {
    TitledDialog f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    const QPoint start = f.dialog.pos();
    const QPoint grab = f.title->mapToGlobal(QPoint(50, 10));

    sendMouse(f.title, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(f.title->isDragging());
    QCOMPARE(f.dialog.pos(), start); // no jump on the press
    sendMouse(f.title, QEvent::MouseMove, grab + QPoint(7, 3), Qt::NoButton, Qt::LeftButton);
    sendMouse(f.title, QEvent::MouseMove, grab + QPoint(30, -12), Qt::NoButton, Qt::LeftButton);
    sendMouse(f.title, QEvent::MouseButtonRelease, grab + QPoint(30, -12), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!f.title->isDragging());
    QTRY_COMPARE(f.dialog.pos(), start + QPoint(30, -12));

    // After the release further moves do nothing.
    sendMouse(f.title, QEvent::MouseMove, grab + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.dialog.pos(), start + QPoint(30, -12));
}

void tst_KxTitleWidget::dragWithoutLeftButtonMovesNothing_data() {
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("held");

    // Other buttons start no drag; a left press followed by moves without the left button held moves
    // nothing either (the release may have gone to another widget).
    QTest::addRow("right button") << int(Qt::RightButton) << int(Qt::RightButton);
    QTest::addRow("middle button") << int(Qt::MiddleButton) << int(Qt::MiddleButton);
    QTest::addRow("left pressed, not held while moving") << int(Qt::LeftButton) << int(Qt::NoButton);
}

void tst_KxTitleWidget::dragWithoutLeftButtonMovesNothing() {
    QFETCH(int, pressed);
    QFETCH(int, held);

    TitledDialog f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    const QPoint start = f.dialog.pos();
    const QPoint grab = f.title->mapToGlobal(QPoint(50, 10));
    const auto button = Qt::MouseButton(pressed);
    sendMouse(f.title, QEvent::MouseButtonPress, grab, button, button);
    QCOMPARE(f.title->isDragging(), button == Qt::LeftButton);
    sendMouse(f.title, QEvent::MouseMove, grab + QPoint(25, 25), Qt::NoButton, Qt::MouseButtons(held));
    QCoreApplication::processEvents();
    QCOMPARE(f.dialog.pos(), start);
}

void tst_KxTitleWidget::pressOnTitleLabelDragsButNotOnCloseButton() {
    // Labels leave presses to their parent; buttons keep them.
    TitledDialog f;
    auto* label = new QLabel("title", f.title);
    label->setGeometry(10, 5, 80, 25);
    auto* close = new QPushButton(f.title);
    close->setGeometry(170, 8, 20, 20);
    label->show();
    close->show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));

    QTest::mousePress(close, Qt::LeftButton);
    QVERIFY(!f.title->isDragging());
    QTest::mouseRelease(close, Qt::LeftButton);
    QTest::mousePress(label, Qt::LeftButton);
    QVERIFY(f.title->isDragging());
    QTest::mouseRelease(label, Qt::LeftButton);
}

void tst_KxTitleWidget::titleWithoutParentMovesNothing() {
    KxTitleWidget title;
    title.resize(100, 35);
    title.move(50, 50);
    const QPoint start = title.pos();
    sendMouse(&title, QEvent::MouseButtonPress, QPoint(60, 60), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&title, QEvent::MouseMove, QPoint(90, 80), Qt::NoButton, Qt::LeftButton);
    QVERIFY(title.isDragging());
    QCOMPARE(title.pos(), start);
}

// The title bar is the only handle on a frameless window: pulled far past the screen's top, it stops at the
// edge, and the window follows the cursor again from there.
void tst_KxTitleWidget::dragStopsWhereTheTitleBarWouldLeaveTheScreen() {
    TitledDialog f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    const QPoint start = f.dialog.pos();
    const QPoint grab = f.title->mapToGlobal(QPoint(50, 10));

    sendMouse(f.title, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f.title, QEvent::MouseMove, grab + QPoint(10, -500), Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE(f.dialog.pos(), QPoint(start.x() + 10, 0));
    sendMouse(f.title, QEvent::MouseMove, grab + QPoint(20, -480), Qt::NoButton, Qt::LeftButton);
    sendMouse(f.title, QEvent::MouseButtonRelease, grab + QPoint(20, -480), Qt::LeftButton, Qt::NoButton);
    QTRY_COMPARE(f.dialog.pos(), QPoint(start.x() + 20, 20));
}

void tst_KxTitleWidget::stylesheetBackgroundIsPainted_data() {
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QColor>("colour");

    // The module's own stylesheet names the title bar; under another name no rule reaches it, it paints
    // nothing of its own and the dialog's background shows.
    QTest::addRow("widgetTitle") << "widgetTitle" << QColor("#373A3D");
    QTest::addRow("no rule") << "somethingElse" << QColor("#202123");
}

void tst_KxTitleWidget::stylesheetBackgroundIsPainted() {
    QFETCH(QString, objectName);
    QFETCH(QColor, colour);

    TitledDialog f;
    f.title->setObjectName(objectName);
    applyStyleSheet(&f.dialog, ":/default/CoinNote.qss", true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    const QImage image = f.dialog.grab().toImage();
    QCOMPARE(image.pixelColor(100, 17).rgba(), colour.rgba());
}

QTEST_MAIN(tst_KxTitleWidget)
#include "tst_kxtitlewidget.moc"
