#include "kxfocusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariant>

namespace {
// Where a target keeps its ring, so that a second attach finds it.
const char* const ringProperty = "kxFocusRing";
} // namespace

KxFocusRing* KxFocusRing::attach(QWidget* target) {
    if (!target)
        return nullptr;
    if (auto* ring = qobject_cast<KxFocusRing*>(target->property(ringProperty).value<QObject*>()))
        return ring;
    auto* ring = new KxFocusRing(target);
    target->setProperty(ringProperty, QVariant::fromValue<QObject*>(ring));
    return ring;
}

QColor KxFocusRing::color() {
    return QColor(0x20, 0xbe, 0xf3);
}

KxFocusRing::KxFocusRing(QWidget* target)
    : QWidget(target->parentWidget())
    , target(target) {
    setObjectName(QStringLiteral("focusRing"));
    // Clicks and the hover go to what lies under the ring, the target above all.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
    // Drawn in the target's parent, where it has room around the target; it goes when the target goes.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

bool KxFocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        follow();
        break;
    case QEvent::Show:
        // A window that opens sets its focus in its own show handler, after its children were shown.
        QTimer::singleShot(0, this, &KxFocusRing::follow);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void KxFocusRing::follow() {
    QWidget* widget = target;
    if (!widget || !widget->parentWidget()) {
        hide();
        return;
    }
    if (parentWidget() != widget->parentWidget())
        setParent(widget->parentWidget());
    QWidget* window = widget->window();
    if (window != watchedWindow) {
        if (watchedWindow)
            watchedWindow->removeEventFilter(this);
        watchedWindow = window;
        window->installEventFilter(this);
    }
    // Where no window of the application is active (an X display without a window manager activates none),
    // the widget that will take the keys once the window is active shows the mark.
    const bool focused =
        widget->isVisible() &&
        (widget->hasFocus() || (!QApplication::activeWindow() && window->focusWidget() == widget));
    if (!focused) {
        hide();
        return;
    }
    const int out = gap + lineWidth;
    setGeometry(widget->geometry().adjusted(-out, -out, out, out));
    raise();
    show();
}

void KxFocusRing::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), lineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Round ends like the switch and the confirmation's buttons; a circle around a square close button.
    const QRectF line =
        QRectF(rect()).adjusted(lineWidth / 2.0, lineWidth / 2.0, -lineWidth / 2.0, -lineWidth / 2.0);
    const qreal radius = qMin(line.width(), line.height()) / 2.0;
    painter.drawRoundedRect(line, radius, radius);
}
