#include "kxtooltip.h"

#include "kxscreenfit.h"
#include "kxtooltipaccessible.h"

#include <QAccessible>
#include <QFont>
#include <QPalette>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

// Created on first use and kept for the life of the module.
KxToolTip* sharedToast = nullptr;

constexpr int slideMs = 200;
constexpr int slideDistance = 20;
constexpr int fadeMs = 500;
constexpr qreal fadeEndOpacity = 0.1;
constexpr int extraWidth = 40;  // 20 px left and right of the centred text
constexpr int extraHeight = 20; // 10 px above and below

} // namespace

KxToolTip::KxToolTip(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags()) {
    // A toast must never take the keyboard nor a click from the streamer: a tooltip window is left alone by
    // a window manager (and not activated by Qt's own platforms), refuses the focus where the platform
    // honours that, and lets input through to what lies under it.
    setWindowFlags(toastWindowFlags());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    KxToolTipAccessible::install();
    setAlignment(Qt::AlignCenter);
    // The texts come from the server: never let them render as rich text.
    setTextFormat(Qt::PlainText);
    setWindowOpacity(0.8);
    slideAnimation = new QPropertyAnimation(this, "geometry");
    fadeAnimation = new QPropertyAnimation(this, "windowOpacity");
    connect(fadeAnimation, &QPropertyAnimation::finished, this, &KxToolTip::sltEndAnimationFinished);
}

KxToolTip::~KxToolTip() {
    delete displayTimer;
    displayTimer = nullptr;
    delete slideAnimation;
    slideAnimation = nullptr;
    delete fadeAnimation;
    fadeAnimation = nullptr;
}

void KxToolTip::showMessage(const QString& text, int msec) {
    // A new message must not inherit the previous one's fade: it would come up translucent and be hidden
    // when that fade ends.
    if (fadeAnimation->state() != QAbstractAnimation::Stopped) {
        fadeAnimation->stop();
        setWindowOpacity(1.0);
    }
    const bool appearing = !isVisible();
    placeFor(text);
    slideIn();
    startDisplayTimer(msec);

    // A toast never takes the focus, so a screen reader would not notice it: it is announced as an alert, the
    // toast being an alert named by its text (KxToolTipAccessible). Qt tells of no tooltip window that
    // appears, and some bridges pass no alert event on, so its appearing is told as well: a screen reader
    // speaks an alert that shows.
    if (appearing) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void KxToolTip::placeFor(const QString& text) {
    setText(text);
    QFont font;
    font.setPixelSize(14);
    setFont(font);
    adjustSize();
    show();
    targetRect = geometry();

    // Wherever the window system put the very first toast is where every toast appears from then on.
    static const QPoint toastCentre = targetRect.center();

    targetRect.setWidth(targetRect.width() + extraWidth);
    targetRect.setHeight(targetRect.height() + extraHeight);
    targetRect.moveCenter(toastCentre);
    // That first place may be near an edge (a window system may put a new window in a corner), and a wide
    // text centred on it would be cut off there: the toast moves onto the screen it is on, no further.
    const QRect area = KxScreenFit::availableAreaAt(toastCentre, this);
    if (!area.isNull())
        targetRect = placeWithin(targetRect, area);
    setGeometry(targetRect);
}

void KxToolTip::slideIn() {
    // At the top edge the slide starts partly above the screen: the toast comes in over the edge.
    slideAnimation->setDuration(slideMs);
    slideAnimation->setStartValue(targetRect.translated(0, -slideDistance));
    slideAnimation->setEndValue(targetRect);
    slideAnimation->start();
}

void KxToolTip::startDisplayTimer(int msec) {
    if (!displayTimer) {
        displayTimer = new QTimer(this);
        // Once per show: a repeating timer would fade the hidden toast again and again.
        displayTimer->setSingleShot(true);
        connect(displayTimer, &QTimer::timeout, this, &KxToolTip::sltMessageTimeout);
    }
    displayTimer->start(msec);
}

Qt::WindowFlags KxToolTip::toastWindowFlags() {
    return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
           Qt::WindowTransparentForInput;
}

QRect KxToolTip::placeWithin(const QRect& wanted, const QRect& area) {
    return KxScreenFit::moveInside(wanted, area);
}

void KxToolTip::sltMessageTimeout() {
    fadeAnimation->setDuration(fadeMs);
    fadeAnimation->setStartValue(1.0);
    fadeAnimation->setEndValue(fadeEndOpacity);
    fadeAnimation->start();
}

void KxToolTip::sltEndAnimationFinished() {
    setText(QString(""));
    hide();
    setWindowOpacity(1.0);
}

void showToolTip(const QString& text, int msec) {
    if (!sharedToast) {
        sharedToast = new KxToolTip(nullptr);
        sharedToast->setObjectName(QStringLiteral("sharedToolTip"));
        QPalette palette;
        palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(QColor(0xFF, 0xFF, 0xFF)));
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(73, 76, 81)));
        sharedToast->setAutoFillBackground(true);
        sharedToast->setPalette(palette);
        sharedToast->hide();
        sharedToast->resize(400, 40);
    }
    sharedToast->showMessage(text, msec);
}
