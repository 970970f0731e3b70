#include "kxpicbtn.h"
#include "kxpicrenderer.h"
#include "testpictures.h"

#include <QAccessible>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One solid picture per state, so the drawn colour tells which state's picture was chosen.
const QColor kNormal(255, 0, 0);
const QColor kHover(0, 255, 0);
const QColor kChecked(0, 0, 255);
const QColor kCheckedHover(255, 255, 0);
const QColor kDisabled(255, 0, 255);

void sendHover(QWidget* widget, bool over) {
    QEvent event(over ? QEvent::Enter : QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

QColor centreColour(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// What the button's own paint event draws, on a transparent image: no window background under it.
QImage paintedAlone(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// A button that gives the background and border steps a look of its own and records the order of the steps.
class SteppedButton : public KxPicBtn {
public:
    using KxPicBtn::KxPicBtn;

    void drawBackground(int state, QPainter* painter) override {
        steps << "background";
        KxPicBtn::drawBackground(state, painter);
        painter->fillRect(rect(), Qt::blue);
    }
    void drawBorder(int state, QPainter* painter) override {
        steps << "border";
        KxPicBtn::drawBorder(state, painter);
        painter->setPen(Qt::green);
        painter->drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void drawIcon(int state, QPainter* painter) override {
        steps << "icon";
        KxPicBtn::drawIcon(state, painter);
    }
    void drawText(int state, QPainter* painter) override {
        steps << "text";
        KxPicBtn::drawText(state, painter);
    }

    QStringList steps;
};

// A button as a subclass sees it: the layout of icon and text set as it likes, and what is kept per state
// read back.
class ProbedButton : public KxPicBtn {
public:
    using KxPicBtn::KxPicBtn;

    void setTextMargin(int margin) { textMargin = margin; }
    void setSpacing(int value) { spacing = value; }
    void setIconMargin(int margin) { iconMargin = margin; }
    void setFixedIconSize(const QSize& size) { fixedIconSize = size; }
    void setTextAlignment(int alignment) { textAlign = alignment; }
    QString pictureAt(int state) const { return iconPaths[state]; }
    QColor textColor(int state) const { return textColors[state]; }
};

// The button's renderer, its one child of that kind.
KxPicRenderer* rendererOf(QWidget* button) {
    return button->findChild<KxPicRenderer*>();
}

} // namespace

class tst_KxPicBtn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stateChoosesPictureWithFallbacks_data();
    void stateChoosesPictureWithFallbacks();
    void setPictureDerivesVariantsBeforeLastDot_data();
    void setPictureDerivesVariantsBeforeLastDot();
    void closeButtonShowsItsResourceHoverPicture();
    void defaultTextColourDrawsTextInvisibly();
    void textRectAndAlignmentFollowIconPosition_data();
    void textRectAndAlignmentFollowIconPosition();
    void iconPositionCentresOrKeepsMargin_data();
    void iconPositionCentresOrKeepsMargin();
    void pictureLargerThanButtonOverhangsEvenly();
    void missingPictureDrawsNothingAndKeepsRendererSize();
    void animatedPictureShowsItsFirstFrame();
    void buttonWithoutPicturesPaintsNothingInAnyState_data();
    void buttonWithoutPicturesPaintsNothingInAnyState();
    void paintStepsLayerBackgroundBorderIconAndText();
    void longerTextMovesALeftIconClearOfIt_data();
    void longerTextMovesALeftIconClearOfIt();
    void screenReaderActionIsAClick_data();
    void screenReaderActionIsAClick();

private:
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

void tst_KxPicBtn::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(testpictures::writePng(file("normal.png"), QSize(10, 10), kNormal));
    QVERIFY(testpictures::writePng(file("hover.png"), QSize(10, 10), kHover));
    QVERIFY(testpictures::writePng(file("checked.png"), QSize(10, 10), kChecked));
    QVERIFY(testpictures::writePng(file("checkedhover.png"), QSize(10, 10), kCheckedHover));
    QVERIFY(testpictures::writePng(file("disabled.png"), QSize(10, 10), kDisabled));
    QVERIFY(testpictures::writePng(file("icon12x8.png"), QSize(12, 8), kNormal));
    QVERIFY(testpictures::writeGif(file("anim.gif"), QSize(10, 10), {kNormal, kHover}));
    // 40 x 40: a red 20 x 20 centre inside a blue ring.
    QImage big(40, 40, QImage::Format_ARGB32);
    big.fill(Qt::blue);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            big.setPixelColor(x, y, Qt::red);
    QVERIFY(big.save(file("big.png")));
}

void tst_KxPicBtn::stateChoosesPictureWithFallbacks_data() {
    QTest::addColumn<QStringList>("missing"); // states whose picture file does not exist
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("colour");

    // First each state with all pictures present, then every fallback link: Hover and Disabled go to
    // Normal, Checked to Hover, CheckedHover to Checked, and a chain falls through more than one link.
    QTest::addRow("normal") << QStringList() << true << false << false << int(KxPicBtn::Normal) << kNormal;
    QTest::addRow("hover") << QStringList() << true << false << true << int(KxPicBtn::Hover) << kHover;
    QTest::addRow("checked") << QStringList() << true << true << false << int(KxPicBtn::Checked) << kChecked;
    QTest::addRow("checked and hovered")
        << QStringList() << true << true << true << int(KxPicBtn::CheckedHover) << kCheckedHover;
    QTest::addRow("disabled wins over checked and hovered")
        << QStringList() << false << true << true << int(KxPicBtn::Disabled) << kDisabled;
    QTest::addRow("hover missing shows normal")
        << QStringList{"hover"} << true << false << true << int(KxPicBtn::Hover) << kNormal;
    QTest::addRow("checked missing shows hover")
        << QStringList{"checked"} << true << true << false << int(KxPicBtn::Checked) << kHover;
    QTest::addRow("checked hover missing shows checked")
        << QStringList{"checkedhover"} << true << true << true << int(KxPicBtn::CheckedHover) << kChecked;
    QTest::addRow("checked hover falls through to normal")
        << QStringList{"checkedhover", "checked", "hover"} << true << true << true
        << int(KxPicBtn::CheckedHover) << kNormal;
    QTest::addRow("disabled missing shows normal")
        << QStringList{"disabled"} << false << false << false << int(KxPicBtn::Disabled) << kNormal;
}

void tst_KxPicBtn::stateChoosesPictureWithFallbacks() {
    QFETCH(QStringList, missing);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(bool, hovered);
    QFETCH(int, state);
    QFETCH(QColor, colour);

    const QStringList names{"normal", "hover", "checked", "checkedhover", "disabled"};
    KxPicBtn button;
    button.resize(20, 20);
    for (int s = 0; s < KxPicBtn::StateCount; ++s) {
        const QString& name = names[s];
        button.setPictureAt(file(missing.contains(name) ? "no-" + name + ".png" : name + ".png"), s);
    }
    button.setCheckable(true);
    button.setChecked(checked);
    button.setEnabled(enabled);
    sendHover(&button, hovered);

    QCOMPARE(button.currentState(), state);
    QCOMPARE(centreColour(&button), colour);
}

void tst_KxPicBtn::setPictureDerivesVariantsBeforeLastDot_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("disabled");

    // The rule looks for the last "." anywhere in the path, not for a suffix of the file name.
    QTest::addRow("resource svg") << ":/default/Close.svg"
                                  << ":/default/Close_hover.svg"
                                  << ":/default/Close_disabled.svg";
    QTest::addRow("two dots") << "/p/x.tar.gz"
                              << "/p/x.tar_hover.gz"
                              << "/p/x.tar_disabled.gz";
    QTest::addRow("no dot appends") << "/p/picture"
                                    << "/p/picture_hover"
                                    << "/p/picture_disabled";
    QTest::addRow("dot only in a folder") << "/p.d/picture"
                                          << "/p_hover.d/picture"
                                          << "/p_disabled.d/picture";
}

void tst_KxPicBtn::setPictureDerivesVariantsBeforeLastDot() {
    QFETCH(QString, path);
    QFETCH(QString, hover);
    QFETCH(QString, disabled);

    ProbedButton button;
    button.setPictureAt("checked", KxPicBtn::Checked);
    button.setPicture(path);
    QCOMPARE(button.pictureAt(KxPicBtn::Normal), path);
    QCOMPARE(button.pictureAt(KxPicBtn::Hover), hover);
    QCOMPARE(button.pictureAt(KxPicBtn::Disabled), disabled);
    QCOMPARE(button.pictureAt(KxPicBtn::Checked), QString("checked"));
    QCOMPARE(button.pictureAt(KxPicBtn::CheckedHover), QString());
}

void tst_KxPicBtn::closeButtonShowsItsResourceHoverPicture() {
    KxPicBtn button;
    button.resize(20, 20);
    button.setPicture(":/default/Close.svg");
    const QImage normal = button.grab().toImage();
    sendHover(&button, true);
    const QImage hover = button.grab().toImage();
    sendHover(&button, false);
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();

    QVERIFY(hover != normal);
    // The cross's centre: the accent blue under the mouse.
    const QColor centre = hover.pixelColor(10, 10);
    QCOMPARE(centre.rgb(), QColor("#20bef3").rgb());
    // No "_disabled" variant is shipped, so disabled looks like normal.
    QCOMPARE(disabled, normal);
}

void tst_KxPicBtn::defaultTextColourDrawsTextInvisibly() {
    QWidget host;
    auto* plain = new KxPicBtn(&host);
    auto* withText = new ProbedButton(&host);
    QFont font;
    font.setPixelSize(20);
    for (KxPicBtn* b : {plain, static_cast<KxPicBtn*>(withText)}) {
        b->resize(80, 30);
        b->setFont(font);
    }
    withText->setText("WWWW");
    QCOMPARE(withText->textColor(KxPicBtn::Normal), QColor(Qt::transparent));
    QCOMPARE(withText->grab().toImage(), plain->grab().toImage());

    withText->setTextColor(QColor("#FF5652"), KxPicBtn::AllStates);
    for (int s = 0; s < KxPicBtn::StateCount; ++s)
        QCOMPARE(withText->textColor(s), QColor("#FF5652"));
    QVERIFY(withText->grab().toImage() != plain->grab().toImage());
}

void tst_KxPicBtn::textRectAndAlignmentFollowIconPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("textMargin");
    QTest::addColumn<int>("alignment");  // set explicitly, -1 for none
    QTest::addColumn<bool>("fixedIcon"); // 16 x 16 fixed, else the Normal picture's own 12 x 8
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("expectedAlignment");

    // On a 100 x 40 button with spacing 4 and icon margin 2: the defaults (no text margin) for every
    // position, then each position's edge arithmetic, the clamp of a text margin wider than the button,
    // the natural icon size, and an explicit alignment.
    const QRect whole(0, 0, 100, 40);
    QTest::addRow("top by default") << int(KxPicBtn::Top) << -1 << -1 << true << whole << 0x44;
    QTest::addRow("left by default") << int(KxPicBtn::Left) << -1 << -1 << true << whole << 0x82;
    QTest::addRow("right by default") << int(KxPicBtn::Right) << -1 << -1 << true << whole << 0x81;
    QTest::addRow("bottom by default") << int(KxPicBtn::Bottom) << -1 << -1 << true << whole << 0x24;
    QTest::addRow("unknown position") << 7 << 10 << -1 << true << whole << 0x44;
    QTest::addRow("left with margins")
        << int(KxPicBtn::Left) << 10 << -1 << true << QRect(QPoint(22, 0), QPoint(90, 39)) << 0x82;
    QTest::addRow("top with margins")
        << int(KxPicBtn::Top) << 10 << -1 << true << QRect(QPoint(0, 22), QPoint(99, 30)) << 0x44;
    QTest::addRow("right with margins")
        << int(KxPicBtn::Right) << 10 << -1 << true << QRect(QPoint(10, 0), QPoint(78, 39)) << 0x81;
    QTest::addRow("bottom with margins")
        << int(KxPicBtn::Bottom) << 10 << -1 << true << QRect(QPoint(0, 10), QPoint(99, 18)) << 0x24;
    QTest::addRow("left text margin wider than button")
        << int(KxPicBtn::Left) << 150 << -1 << true << QRect(QPoint(22, 0), QPoint(0, 39)) << 0x82;
    QTest::addRow("right text margin wider than button")
        << int(KxPicBtn::Right) << 150 << -1 << true << QRect(QPoint(100, 0), QPoint(78, 39)) << 0x81;
    QTest::addRow("left with the picture's own size")
        << int(KxPicBtn::Left) << 10 << -1 << false << QRect(QPoint(18, 0), QPoint(90, 39)) << 0x82;
    QTest::addRow("explicit alignment wins") << int(KxPicBtn::Left) << -1 << 0x21 << true << whole << 0x21;
}

void tst_KxPicBtn::textRectAndAlignmentFollowIconPosition() {
    QFETCH(int, position);
    QFETCH(int, textMargin);
    QFETCH(int, alignment);
    QFETCH(bool, fixedIcon);
    QFETCH(QRect, rect);
    QFETCH(int, expectedAlignment);

    ProbedButton button;
    button.resize(100, 40);
    button.setPicture(file("icon12x8.png"));
    button.setIconPosition(position);
    button.setTextMargin(textMargin);
    button.setSpacing(4);
    button.setIconMargin(2);
    if (fixedIcon)
        button.setFixedIconSize(QSize(16, 16));
    button.setTextAlignment(alignment);
    QCOMPARE(button.textRect(), rect);
    QCOMPARE(button.textAlignment(), expectedAlignment);
}

void tst_KxPicBtn::iconPositionCentresOrKeepsMargin_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("pointF");
    QTest::addColumn<QPoint>("point");

    // On a 40 x 30 button. A negative margin centres whatever the position and is never clamped; a
    // margin places the icon against its side and clamps at 0.
    QTest::addRow("negative margin centres left icon")
        << int(KxPicBtn::Left) << -1 << QSize(10, 10) << QPointF(15, 10) << QPoint(15, 10);
    QTest::addRow("negative margin centres bottom icon")
        << int(KxPicBtn::Bottom) << -1 << QSize(10, 10) << QPointF(15, 10) << QPoint(15, 10);
    QTest::addRow("half pixel rounds")
        << int(KxPicBtn::Top) << -1 << QSize(11, 11) << QPointF(14.5, 9.5) << QPoint(15, 10);
    QTest::addRow("larger picture centred at negative offset")
        << int(KxPicBtn::Top) << -1 << QSize(60, 50) << QPointF(-10, -10) << QPoint(-10, -10);
    QTest::addRow("left margin") << int(KxPicBtn::Left) << 3 << QSize(10, 10) << QPointF(3, 10)
                                 << QPoint(3, 10);
    QTest::addRow("top margin") << int(KxPicBtn::Top) << 3 << QSize(10, 10) << QPointF(15, 3)
                                << QPoint(15, 3);
    QTest::addRow("right margin") << int(KxPicBtn::Right) << 3 << QSize(10, 10) << QPointF(27, 10)
                                  << QPoint(27, 10);
    QTest::addRow("bottom margin") << int(KxPicBtn::Bottom) << 3 << QSize(10, 10) << QPointF(15, 17)
                                   << QPoint(15, 17);
    QTest::addRow("larger picture with margin clamped")
        << int(KxPicBtn::Left) << 0 << QSize(60, 50) << QPointF(0, 0) << QPoint(0, 0);
    QTest::addRow("unknown position with margin") << 9 << 3 << QSize(10, 10) << QPointF(0, 0) << QPoint(0, 0);
}

void tst_KxPicBtn::iconPositionCentresOrKeepsMargin() {
    QFETCH(int, position);
    QFETCH(int, margin);
    QFETCH(QSize, size);
    QFETCH(QPointF, pointF);
    QFETCH(QPoint, point);

    ProbedButton button;
    button.resize(40, 30);
    button.setIconPosition(position);
    button.setIconMargin(margin);
    QCOMPARE(button.iconPosF(size), pointF);
    QCOMPARE(button.iconPos(size), point);
}

void tst_KxPicBtn::pictureLargerThanButtonOverhangsEvenly() {
    KxPicBtn button;
    button.resize(20, 20);
    button.setPicture(file("big.png"));
    const QImage image = button.grab().toImage();
    // Drawn at (-10, -10): only the red centre of the 40 x 40 picture lands on the button.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(image.pixelColor(19, 19), QColor(Qt::red));
}

void tst_KxPicBtn::missingPictureDrawsNothingAndKeepsRendererSize() {
    QWidget host;
    auto* empty = new KxPicBtn(&host);
    auto* button = new KxPicBtn(&host);
    empty->resize(20, 20);
    button->resize(20, 20);
    button->setPicture(file("icon12x8.png"));
    const QImage drawn = button->grab().toImage();
    QCOMPARE(rendererOf(button)->size(), QSize(12, 8));
    QVERIFY(drawn != empty->grab().toImage());

    button->setPicture(file("gone.png"));
    QCOMPARE(button->grab().toImage(), empty->grab().toImage());
    QCOMPARE(rendererOf(button)->kind(), int(KxPicRenderer::None));
    QCOMPARE(rendererOf(button)->size(), QSize(12, 8));
}

void tst_KxPicBtn::animatedPictureShowsItsFirstFrame() {
    KxPicBtn button;
    button.resize(10, 10);
    button.setPicture(file("anim.gif"));
    QCOMPARE(centreColour(&button), kNormal);
    QCOMPARE(rendererOf(&button)->kind(), int(KxPicRenderer::Movie));
    // Let the movie advance; the next paint starts a fresh movie and shows frame one again.
    QSignalSpy frames(rendererOf(&button), &KxPicRenderer::sglNeedUpdate);
    QVERIFY(frames.wait());
    QCOMPARE(centreColour(&button), kNormal);
}

// The button has no background, border or full-size picture of its own: without pictures and with the
// default text colour nothing at all is painted, whatever the state.
void tst_KxPicBtn::buttonWithoutPicturesPaintsNothingInAnyState_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hovered");

    QTest::addRow("normal") << true << false << false;
    QTest::addRow("hover") << true << false << true;
    QTest::addRow("checked") << true << true << false;
    QTest::addRow("checked and hovered") << true << true << true;
    QTest::addRow("disabled") << false << false << false;
}

void tst_KxPicBtn::buttonWithoutPicturesPaintsNothingInAnyState() {
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(bool, hovered);

    KxPicBtn button;
    button.resize(30, 20);
    button.setText("WWWW");
    button.setCheckable(true);
    button.setChecked(checked);
    button.setEnabled(enabled);
    sendHover(&button, hovered);

    QImage blank(button.size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    QCOMPARE(paintedAlone(&button), blank);

    QImage full = blank;
    QPainter painter(&full);
    QVERIFY(!button.drawFullPixmap(&painter));
    painter.end();
    QCOMPARE(full, blank);
}

// A subclass that paints the background and border steps sees them under the icon, the border over the
// background, and the text last.
void tst_KxPicBtn::paintStepsLayerBackgroundBorderIconAndText() {
    SteppedButton button;
    button.resize(30, 30);
    button.setPicture(file("normal.png"));
    button.setText("x");
    const QImage image = paintedAlone(&button);

    QCOMPARE(button.steps, (QStringList{"background", "border", "icon", "text"}));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(image.pixelColor(29, 29), QColor(Qt::green));
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::blue));
    // The 10 x 10 picture, centred.
    QCOMPARE(image.pixelColor(15, 15), kNormal);
    QCOMPARE(image.pixelColor(10, 10), kNormal);
    QCOMPARE(image.pixelColor(9, 9), QColor(Qt::blue));
}

// The row's delete button: a 16 px icon at the left, centred, and a right-aligned text. The text it was
// made for leaves the icon centred; a longer one (a translation) pushes the icon left, clear of the text.
void tst_KxPicBtn::longerTextMovesALeftIconClearOfIt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("centred");

    QTest::addRow("the text it was made for") << QStringLiteral("删除") << true;
    QTest::addRow("a longer translation") << QStringLiteral("Delete") << false;
    QTest::addRow("a text wider than the button") << QStringLiteral("Delete this one") << false;
}

void tst_KxPicBtn::longerTextMovesALeftIconClearOfIt() {
    QFETCH(QString, text);
    QFETCH(bool, centred);

    QWidget host;
    auto* button = new KxPicBtn(&host);
    button->resize(70, 20);
    QFont font;
    font.setPixelSize(12);
    button->setFont(font);
    button->setIconPosition(KxPicBtn::Left);
    button->setPicture(file("normal.png")); // 10 x 10, red
    button->setText(text);
    const QImage image = paintedAlone(button);

    int iconLeft = -1;
    int iconRight = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, 10) == kNormal) {
            iconLeft = iconLeft < 0 ? x : iconLeft;
            iconRight = x;
        }
    }
    QCOMPARE(iconRight - iconLeft + 1, 10);
    if (centred) {
        QCOMPARE(iconLeft, 30);
        return;
    }
    const int textLeft = 70 - button->fontMetrics().horizontalAdvance(text);
    QCOMPARE(iconLeft, qMax(0, textLeft - 2 - 10));
}

// What a screen reader can do with a picture button is what a click does: a checkable one (the switch) is
// toggled by a click, so whoever listens to clicks hears of it; a disabled one offers nothing.
void tst_KxPicBtn::screenReaderActionIsAClick_data() {
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("clicks");

    QTest::addRow("push button") << false << true << int(QAccessible::Button)
                                 << QAccessibleActionInterface::pressAction() << 1;
    QTest::addRow("switch") << true << true << int(QAccessible::CheckBox)
                            << QAccessibleActionInterface::toggleAction() << 1;
    QTest::addRow("disabled switch") << true << false << int(QAccessible::CheckBox) << QString() << 0;
}

void tst_KxPicBtn::screenReaderActionIsAClick() {
    QFETCH(bool, checkable);
    QFETCH(bool, enabled);
    QFETCH(int, role);
    QFETCH(QString, action);
    QFETCH(int, clicks);

    QWidget host;
    auto* button = new KxPicBtn(&host);
    // Asked about before it becomes checkable, as when a screen reader runs while the form is built.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    button->setCheckable(checkable);
    button->setEnabled(enabled);
    button->setText("Off");
    QSignalSpy clicked(button, &QPushButton::clicked);

    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Off"));
    QCOMPARE(iface->state().checkable, checkable);
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()) ||
                 actions->actionNames().contains(QAccessibleActionInterface::toggleAction()),
             enabled);
    actions->doAction(enabled ? action : QAccessibleActionInterface::toggleAction());
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(button->isChecked(), checkable && enabled);
    QCOMPARE(iface->state().checked, checkable && enabled);
}

QTEST_MAIN(tst_KxPicBtn)
#include "tst_kxpicbtn.moc"
