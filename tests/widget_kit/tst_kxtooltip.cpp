#include "screenreaderprobe.h"
#include "sharedtooltip.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#if COINNOTE_TEST_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

#include <algorithm>

namespace {

// The fade ends at 0.1 from 1.0; the window keeps its opacity in 1/255 steps.
bool nearly(qreal a, qreal b) {
    return qAbs(a - b) < 0.01;
}

QtMessageHandler previousHandler = nullptr;

// The offscreen platform keeps the opacity but complains at every change of it.
void dropOpacityWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support setting window opacity")))
        return;
    previousHandler(type, context, message);
}

QSize plainTextSize(const QString& text) {
    QLabel reference;
    reference.setTextFormat(Qt::PlainText);
    QFont font;
    font.setPixelSize(14);
    reference.setFont(font);
    reference.setText(text);
    return reference.sizeHint();
}

} // namespace

// The toast is one per process and its centre is fixed by the first show, so the tests run in order on
// the same toast; each waits until the previous one's toast has gone.
class tst_KxToolTip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placementMovesARectOntoTheAreaNoFurtherThanItMust_data();
    void placementMovesARectOntoTheAreaNoFurtherThanItMust();
    void firstToastIsTranslucentUntilItsFade();
    void toastIsSizedAroundTextAndKeepsItsCentre_data();
    void toastIsSizedAroundTextAndKeepsItsCentre();
    void toastSlidesInFromAbove();
    void toastFadesOnceAndEndsHiddenAndEmpty();
    void showDuringFadeIsOpaqueAndNotHiddenEarly();
    void richTextLookingTextIsShownLiterally();
    void toastLooksLikeItsPalette();
    void toastAnchoredNearTheScreenEdgeLiesWhollyOnTheScreen_data();
    void toastAnchoredNearTheScreenEdgeLiesWhollyOnTheScreen();
    void everyToastRaisesAnAccessibilityAlertWithItsText();
    void toastTakesNeitherTheFocusNorTheKeyboard();
    void clickAtTheToastReachesTheWindowUnderIt();

private:
    void waitUntilHidden();
    QRect restingPlace(const QString& text) const;

    // Where every toast is centred unless the screen's edge is in the way: the centre of the first one,
    // which goes where the window system puts a new window.
    QPoint anchor;
};

void tst_KxToolTip::waitUntilHidden() {
    if (KxToolTip* toast = sharedToolTip())
        QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
}

// The toast's size around the text, centred on the anchor, then moved onto the screen as far as needed.
QRect tst_KxToolTip::restingPlace(const QString& text) const {
    QRect place(QPoint(), plainTextSize(text) + QSize(40, 20));
    place.moveCenter(anchor);
    return KxToolTip::placeWithin(place, QGuiApplication::primaryScreen()->availableGeometry());
}

void tst_KxToolTip::initTestCase() {
    previousHandler = qInstallMessageHandler(dropOpacityWarnings);
    // Where the window system puts a new window of the toast's kind.
    QLabel probe(nullptr, Qt::WindowFlags());
    probe.setWindowFlags(KxToolTip::toastWindowFlags());
    probe.show();
    anchor = QRect(probe.pos(), plainTextSize("first")).center();
}

void tst_KxToolTip::placementMovesARectOntoTheAreaNoFurtherThanItMust_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("placed");

    // Each edge and a corner, an area that does not start at the origin (a second screen), and a toast
    // larger than the area, which keeps the start of its text in view.
    const QRect screen(0, 0, 800, 600);
    QTest::addRow("inside") << QRect(100, 100, 200, 40) << screen << QRect(100, 100, 200, 40);
    QTest::addRow("past the left edge") << QRect(-50, 100, 200, 40) << screen << QRect(0, 100, 200, 40);
    QTest::addRow("past the right edge") << QRect(700, 100, 200, 40) << screen << QRect(600, 100, 200, 40);
    QTest::addRow("past the top edge") << QRect(100, -10, 200, 40) << screen << QRect(100, 0, 200, 40);
    QTest::addRow("past the bottom edge") << QRect(100, 590, 200, 40) << screen << QRect(100, 560, 200, 40);
    QTest::addRow("past the top left corner") << QRect(-120, -10, 300, 41) << screen << QRect(0, 0, 300, 41);
    QTest::addRow("past the left edge of a second screen")
        << QRect(1700, 300, 400, 40) << QRect(1920, 0, 1280, 1024) << QRect(1920, 300, 400, 40);
    QTest::addRow("wider than the area") << QRect(-100, 100, 1000, 40) << screen << QRect(0, 100, 1000, 40);
    QTest::addRow("taller than the area") << QRect(100, 50, 200, 700) << screen << QRect(100, 0, 200, 700);
}

void tst_KxToolTip::placementMovesARectOntoTheAreaNoFurtherThanItMust() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, area);
    QFETCH(QRect, placed);
    QCOMPARE(KxToolTip::placeWithin(wanted, area), placed);
}

void tst_KxToolTip::firstToastIsTranslucentUntilItsFade() {
    QVERIFY(!sharedToolTip());
    showToolTip("first", 60000);
    KxToolTip* toast = sharedToolTip();
    QVERIFY(toast);
    QVERIFY(toast->isVisible());
    QVERIFY(!toast->parentWidget());
    QVERIFY(nearly(toast->windowOpacity(), 0.8));
    // It starts 20 px above its place: centred on the anchor, as far as the screen's edges allow.
    const QRect sliding = toast->geometry();
    QTRY_COMPARE(toast->geometry(), sliding.translated(0, 20));
    QCOMPARE(toast->geometry(), restingPlace("first"));
    showToolTip("first again", 100);
    QVERIFY(nearly(toast->windowOpacity(), 0.8));
    QCOMPARE(sharedToolTip(), toast);

    // The fade starts from full opacity; once it is over the toast is opaque for good. A zero timer
    // samples the opacity whenever the event loop is idle.
    qreal highest = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] { highest = std::max(highest, toast->windowOpacity()); });
    sampler.start(0);
    waitUntilHidden();
    sampler.stop();
    QVERIFY2(highest > 0.95, qPrintable(QString::number(highest)));
    QVERIFY(nearly(toast->windowOpacity(), 1.0));
}

void tst_KxToolTip::toastIsSizedAroundTextAndKeepsItsCentre_data() {
    QTest::addColumn<QString>("text");

    // Short, long and two-line texts, each replacing the one on screen: the 40 x 20 px around the text
    // do not depend on its shape. (Qt's adjustSize keeps a window within 2/3 of the screen, so "long"
    // stays below that.)
    QTest::addRow("short") << "ok";
    QTest::addRow("long") << QString("您已开启付费留言").repeated(3);
    QTest::addRow("line break") << "first line\nsecond line";
}

void tst_KxToolTip::toastIsSizedAroundTextAndKeepsItsCentre() {
    QFETCH(QString, text);
    showToolTip(text, 60000);
    KxToolTip* toast = sharedToolTip();
    QCOMPARE(toast->text(), text);
    QCOMPARE(toast->font().pixelSize(), 14);
    QCOMPARE(toast->wordWrap(), false);
    // Checked once the slide is over: a show during a running slide gets the remaining part of it,
    // whose rounded steps may be a pixel off in height.
    QTRY_COMPARE(toast->geometry(), restingPlace(text));
}

void tst_KxToolTip::toastSlidesInFromAbove() {
    // From a toast that has gone, so that no earlier slide is still running.
    KxToolTip* toast = sharedToolTip();
    showToolTip("before", 10);
    waitUntilHidden();
    showToolTip("slide", 60000);
    const QRect target = restingPlace("slide");
    QCOMPARE(toast->geometry(), target.translated(0, -20));
    QTRY_COMPARE(toast->geometry(), target);
}

void tst_KxToolTip::toastFadesOnceAndEndsHiddenAndEmpty() {
    KxToolTip* toast = sharedToolTip();
    showToolTip("fading", 50);
    QTRY_VERIFY(toast->windowOpacity() < 0.9);
    waitUntilHidden();
    QCOMPARE(toast->text(), QString());
    QVERIFY(nearly(toast->windowOpacity(), 1.0));
    // The display timer fired once for this show and is not going to fade the hidden toast again.
    auto* timer = toast->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
}

void tst_KxToolTip::showDuringFadeIsOpaqueAndNotHiddenEarly() {
    KxToolTip* toast = sharedToolTip();
    showToolTip("going", 30);
    QTRY_VERIFY(toast->windowOpacity() < 0.9);

    QElapsedTimer clock;
    clock.start();
    showToolTip("new message", 1000);
    QVERIFY(toast->isVisible());
    QVERIFY(nearly(toast->windowOpacity(), 1.0));
    QCOMPARE(toast->text(), QString("new message"));
    waitUntilHidden();
    // The old fade would have hidden it within 500 ms; its own display time is 1000 ms (coarse timers
    // may fire up to 5 % early) and its own fade 500 ms more.
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
}

void tst_KxToolTip::richTextLookingTextIsShownLiterally() {
    const QString text = "<b>x</b><img src=\":/nothing.png\">";
    showToolTip(text, 60000);
    KxToolTip* toast = sharedToolTip();
    QCOMPARE(toast->textFormat(), Qt::PlainText);
    QCOMPARE(toast->text(), text);
    QTRY_COMPARE(toast->size(), plainTextSize(text) + QSize(40, 20));
}

void tst_KxToolTip::toastLooksLikeItsPalette() {
    showToolTip("WWWW", 60000);
    KxToolTip* toast = sharedToolTip();
    const QImage image = toast->grab().toImage();
    QCOMPARE(image.pixelColor(2, 2), QColor(73, 76, 81));
    // Somewhere in the text is a white pixel.
    bool white = false;
    for (int y = 10; y < image.height() - 10 && !white; ++y)
        for (int x = 20; x < image.width() - 20 && !white; ++x)
            white = image.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
}

void tst_KxToolTip::toastAnchoredNearTheScreenEdgeLiesWhollyOnTheScreen_data() {
    QTest::addColumn<QString>("text");

    // The server's refusal that was shown cut off, and one as wide as a toast gets.
    QTest::addRow("refusal") << QStringLiteral("粉丝数达到1000人才可以开启付费留言");
    QTest::addRow("widest") << QString("您已开启付费留言").repeated(3);
}

void tst_KxToolTip::toastAnchoredNearTheScreenEdgeLiesWhollyOnTheScreen() {
    QFETCH(QString, text);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = plainTextSize(text) + QSize(40, 20);
    // The offscreen platform puts a new window at the top left corner, so the anchor is too near the left
    // and top edges for a toast of this size centred on it.
    QVERIFY2(anchor.x() - size.width() / 2 < screen.left() && anchor.y() - size.height() / 2 < screen.top(),
             "the anchor is not near the top left corner");

    showToolTip(text, 60000);
    KxToolTip* toast = sharedToolTip();
    QTRY_COMPARE(toast->size(), size);
    QTRY_VERIFY2(screen.contains(toast->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(toast->x())
                                                                    .arg(toast->y())
                                                                    .arg(toast->width())
                                                                    .arg(toast->height())));
    // Moved no further than the edges make it: it touches them, and the anchor stays inside it.
    QCOMPARE(toast->geometry().topLeft(), screen.topLeft());
    QVERIFY(toast->geometry().contains(anchor));
}

// A toast never has the focus; without an alert a screen reader says nothing of it. A replacing text is
// announced again, so the streamer hears the latest message.
void tst_KxToolTip::everyToastRaisesAnAccessibilityAlertWithItsText() {
    // From a toast that has gone, so that the first one here appears.
    showToolTip("before", 10);
    waitUntilHidden();
    ScreenReaderProbe screenReader;
    if (!ScreenReaderProbe::available())
        QSKIP("Qt's private headers were missing at build time; nothing switches accessibility on offscreen");

    showToolTip("您已开启付费留言", 3000);
    showToolTip("<b>server</b> says no", 3000);

    QCOMPARE(screenReader.alerts(), (QStringList{"您已开启付费留言", "<b>server</b> says no"}));
    // As a label it would be heard by nobody.
    QCOMPARE(screenReader.alertRoles(),
             (QList<QAccessible::Role>{QAccessible::AlertMessage, QAccessible::AlertMessage}));
    // Its appearing is told once, as Qt would of any other window: the replacing text is only announced.
    QCOMPARE(screenReader.alertsShown(), QStringList{"您已开启付费留言"});
}

namespace {

// A window of the host's over the whole screen, frameless so that a window manager keeps it there: a button
// over all of it but a text field at the bottom, so that the toast, which goes near the top, lies over the
// button.
class HostWindow : public QWidget {
public:
    HostWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(button, 1);
        column->addWidget(field);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    }
    QLineEdit* field = new QLineEdit(this);
    QPushButton* button = new QPushButton(QStringLiteral("host"), this);
    int clicks = 0;
};

#if COINNOTE_TEST_QPA
// Input as the window system hands it on: to the window that takes input at the point, or to the window with
// the keyboard.
void clickThroughTheWindowSystem(const QPoint& global) {
    using Events = QWindowSystemInterface;
    Events::handleMouseEvent<Events::SynchronousDelivery>(nullptr, global, global, Qt::LeftButton,
                                                          Qt::LeftButton, QEvent::MouseButtonPress);
    Events::handleMouseEvent<Events::SynchronousDelivery>(nullptr, global, global, Qt::NoButton,
                                                          Qt::LeftButton, QEvent::MouseButtonRelease);
}

void typeThroughTheWindowSystem(QChar letter) {
    using Events = QWindowSystemInterface;
    const int key = letter.toUpper().unicode();
    Events::handleKeyEvent<Events::SynchronousDelivery>(nullptr, QEvent::KeyPress, key, Qt::NoModifier,
                                                        letter);
    Events::handleKeyEvent<Events::SynchronousDelivery>(nullptr, QEvent::KeyRelease, key, Qt::NoModifier,
                                                        letter);
}

#endif

} // namespace

// A toast shown while the streamer types must leave the keyboard where it was: the next key still goes to
// the host's field, and the active window stays the host's.
void tst_KxToolTip::toastTakesNeitherTheFocusNorTheKeyboard() {
#if !COINNOTE_TEST_QPA
    QSKIP("Qt's private headers were missing at build time; nothing can type through the window system");
#else
    // Shown anew: a window system takes its chance when a window appears.
    waitUntilHidden();
    HostWindow host;
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    host.field->setFocus();
    typeThroughTheWindowSystem('a');

    showToolTip("toast over the host", 2000);
    KxToolTip* toast = sharedToolTip();
    QVERIFY(QTest::qWaitForWindowExposed(toast));
    // Whatever a window system does with a new window happens while the toast slides in.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY(toast->geometry().top() >= screen.top());
    typeThroughTheWindowSystem('b');

    QCOMPARE(QApplication::activeWindow(), &host);
    QCOMPARE(QApplication::focusWidget(), host.field);
    QCOMPARE(host.field->text(), QStringLiteral("ab"));
#endif
}

// The toast may lie over the host's own controls (at the top left of a small screen it did): a click there
// is the host's.
void tst_KxToolTip::clickAtTheToastReachesTheWindowUnderIt() {
#if !COINNOTE_TEST_QPA
    QSKIP("Qt's private headers were missing at build time; nothing can click through the window system");
#else
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("the offscreen platform hands a click to the top window at the point, whatever it accepts; "
              "tst_kxtooltip_x11 runs this under X");
    // A toast appearing above the host, as it does over a host already open.
    waitUntilHidden();
    HostWindow host;
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    showToolTip("toast over the host", 60000);
    KxToolTip* toast = sharedToolTip();
    QVERIFY(QTest::qWaitForWindowExposed(toast));
    const QRect button(host.button->mapToGlobal(QPoint(0, 0)), host.button->size());
    // Once it has slid in from above the screen's edge.
    QTRY_VERIFY(button.contains(toast->geometry().center()));
    const QPoint centre = toast->geometry().center();

    clickThroughTheWindowSystem(centre);
    QCOMPARE(host.clicks, 1);
#endif
}

QTEST_MAIN(tst_KxToolTip)
#include "tst_kxtooltip.moc"
