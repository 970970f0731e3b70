/*
 * Checks a focus ring against real windows, focus changes and input events. Most cases start from
 * a fixture with two ringed buttons and wait for its window to become active, because a widget
 * gets the keyboard focus only in an active window. The last case uses a picture button that
 * brings its own ring.
 */
#include "kxfocusring.h"
#include "kxpicbtn.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Two focusable buttons in a window, each with a ring; the window is shown and active.
struct TwoButtons {
    // Declared first because the buttons below take it as parent while they are initialised; it
    // also deletes them.
    QWidget window;
    QPushButton* first = new QPushButton(QStringLiteral("first"), &window);
    QPushButton* second = new QPushButton(QStringLiteral("second"), &window);
    KxFocusRing* firstRing = KxFocusRing::attach(first);
    KxFocusRing* secondRing = KxFocusRing::attach(second);

    TwoButtons() {
        window.resize(300, 100);
        first->setGeometry(20, 20, 80, 28);
        second->setGeometry(150, 20, 80, 28);
        window.show();
    }
};

// How far the ring reaches beyond its widget on each side.
constexpr int outset = KxFocusRing::gap + KxFocusRing::lineWidth;

} // namespace

class tst_KxFocusRing : public QObject {
    Q_OBJECT

private slots:
    void ringSurroundsOnlyTheFocusedWidgetAndFollowsIt();
    void ringLetsClicksThroughToItsWidget();
    void attachingTwiceGivesTheSameRing();
    void pictureButtonGetsARingOnFocusAndSpaceClicksIt();
};

void tst_KxFocusRing::ringSurroundsOnlyTheFocusedWidgetAndFollowsIt() {
    TwoButtons f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.first->setFocus(Qt::TabFocusReason);
    QVERIFY(f.firstRing->isVisible());
    QVERIFY(!f.secondRing->isVisible());
    // With an outset of 4, say, the button at (20, 20) sized 80 x 28 would need a ring at (16, 16)
    // sized 88 x 36.
    QCOMPARE(f.firstRing->geometry(), f.first->geometry().adjusted(-outset, -outset, outset, outset));
    const QImage shot = f.window.grab().toImage();
    // One pixel in from the ring's outer left edge, halfway down the button.
    QCOMPARE(shot.pixelColor(f.first->x() - outset + 1, f.first->geometry().center().y()),
             KxFocusRing::color());

    QTest::keyClick(f.first, Qt::Key_Tab);
    QVERIFY(f.second->hasFocus());
    QVERIFY(!f.firstRing->isVisible());
    QVERIFY(f.secondRing->isVisible());

    // No event loop runs before the comparison, so the ring has to follow the move at once.
    f.second->move(160, 50);
    QCOMPARE(f.secondRing->geometry(), f.second->geometry().adjusted(-outset, -outset, outset, outset));
    f.second->hide();
    QVERIFY(!f.secondRing->isVisible());
}

void tst_KxFocusRing::ringLetsClicksThroughToItsWidget() {
    TwoButtons f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.first->setFocus(Qt::TabFocusReason);
    QVERIFY(f.firstRing->isVisible());
    QSignalSpy clicked(f.first, &QPushButton::clicked);
    // Over the ring and the button: the button's click, as without a ring.
    QCOMPARE(f.window.childAt(f.first->geometry().center()), f.first);
    // Sent to the window, not to the button, so that Qt's own hit testing picks the receiver; a
    // ring that took mouse events would swallow the click.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, f.first->geometry().center());
    QCOMPARE(clicked.count(), 1);
}

void tst_KxFocusRing::attachingTwiceGivesTheSameRing() {
    TwoButtons f;
    QCOMPARE(KxFocusRing::attach(f.first), f.firstRing);
    QCOMPARE(f.window.findChildren<KxFocusRing*>().size(), 2);
    QPointer<KxFocusRing> ring = f.firstRing;
    delete f.first;
    // Retried while events are processed, so a deferred deletion of the ring passes too. The
    // fixture's pointers to the button and its ring are not used after this.
    QTRY_VERIFY(ring.isNull());
}

// The picture buttons take the focus only where their owner allows it; then the mark comes with the focus,
// and Space presses the button like a click, so a checkable one flips.
void tst_KxFocusRing::pictureButtonGetsARingOnFocusAndSpaceClicksIt() {
    QWidget window;
    auto* button = new KxPicBtn(&window);
    button->setGeometry(50, 30, 42, 24);
    button->setCheckable(true);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(window.findChildren<KxFocusRing*>().isEmpty());

    button->setFocusPolicy(Qt::TabFocus);
    button->setFocus(Qt::TabFocusReason);
    // Looked up only now, since the button had no ring while its policy was NoFocus.
    auto* ring = window.findChild<KxFocusRing*>();
    QVERIFY(ring);
    QVERIFY(ring->isVisible());
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(button->isChecked());
    button->clearFocus();
    QVERIFY(!ring->isVisible());
}

QTEST_MAIN(tst_KxFocusRing)
#include "tst_kxfocusring.moc"
