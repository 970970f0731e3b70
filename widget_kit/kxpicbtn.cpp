#include "kxpicbtn.h"

#include "kxfocusring.h"
#include "kxpicbtnaccessible.h"
#include "kxpicrenderer.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

namespace {

// Between an icon moved aside and its text.
constexpr int iconTextGap = 2;

bool isState(int state) {
    return state >= 0 && state < KxPicBtn::StateCount;
}

// Applies value to one state, or to all of them for AllStates.
template <typename T>
void setForState(T (&values)[KxPicBtn::StateCount], const T& value, int state) {
    if (state == KxPicBtn::AllStates)
        std::fill(std::begin(values), std::end(values), value);
    else if (isState(state))
        values[state] = value;
}

} // namespace

KxPicBtn::KxPicBtn(QWidget* parent)
    : QPushButton(parent)
    , picRenderer(new KxPicRenderer(this)) {
    // Unset colours draw nothing: a button shows only what its owner gave it.
    setForState(textColors, QColor(Qt::transparent), AllStates);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Never a dialog's default: Enter anywhere in the window would press it (close the window, flip the
    // switch). Space presses a focused picture button.
    setAutoDefault(false);
    KxPicBtnAccessible::install();
}

KxPicBtn::~KxPicBtn() = default;

void KxPicBtn::setPicture(const QString& path) {
    iconPaths[Normal] = path;
    int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = path.size();
    iconPaths[Hover] = QString(path).insert(dot, QLatin1String("_hover"));
    iconPaths[Disabled] = QString(path).insert(dot, QLatin1String("_disabled"));
    update();
}

void KxPicBtn::setPictureAt(const QString& path, int state) {
    if (isState(state))
        iconPaths[state] = path;
}

void KxPicBtn::setIconPosition(int pos) {
    iconPosValue = pos;
}

void KxPicBtn::setTextColor(const QColor& color, int state) {
    setForState(textColors, color, state);
}

int KxPicBtn::currentState() const {
    if (!isEnabled())
        return Disabled;
    if (isChecked())
        return hover ? CheckedHover : Checked;
    return hover ? Hover : Normal;
}

QString KxPicBtn::pathForState(const QString (&paths)[StateCount], int state) {
    if (state == Normal || !isState(state))
        return paths[Normal];
    // QFile::exists also answers for resource paths, which is where the derived variants usually live.
    if (QFile::exists(paths[state]))
        return paths[state];
    switch (state) {
    case Checked:
        return pathForState(paths, Hover);
    case CheckedHover:
        return pathForState(paths, Checked);
    default: // Hover, Disabled
        return pathForState(paths, Normal);
    }
}

void KxPicBtn::drawState(int state, QPainter* painter) {
    drawBackground(state, painter);
    drawBorder(state, painter);
    drawIcon(state, painter);
    drawText(state, painter);
}

void KxPicBtn::drawBackground(int, QPainter*) {}

void KxPicBtn::drawBorder(int, QPainter*) {}

void KxPicBtn::drawIcon(int state, QPainter* painter) {
    const QString path = pathForState(iconPaths, state);
    if (path.isEmpty())
        return;
    // A text longer than the one the button was made for (a translation) would run into an icon centred
    // beside it: the icon then moves left, clear of the text, no further than the edge. The text's place is
    // worked out first: it sets the shared renderer to the normal picture.
    const bool clearOfText = iconPosValue == Left && !text().isEmpty() && (textAlignment() & Qt::AlignRight);
    const int textLeft = clearOfText ? textRect().right() + 1 - fontMetrics().horizontalAdvance(text()) : 0;
    picRenderer->setPath(path, KxPicRenderer::None);
    const QSize size =
        fixedIconSize.width() >= 1 && fixedIconSize.height() >= 1 ? fixedIconSize : picRenderer->size();
    QPoint at = iconPos(size);
    if (clearOfText)
        at.setX(std::max(0, std::min(at.x(), textLeft - iconTextGap - size.width())));
    picRenderer->render(painter, QRect(at, size));
}

void KxPicBtn::drawText(int state, QPainter* painter) {
    if (text().isEmpty())
        return;
    painter->setPen(textColors[state]);
    painter->setFont(font());
    painter->drawText(textRect(), textAlignment(), text());
}

bool KxPicBtn::drawFullPixmap(QPainter*) {
    return false;
}

QPoint KxPicBtn::iconPos(const QSize& size) {
    return iconPosF(size).toPoint();
}

QPointF KxPicBtn::iconPosF(const QSize& size) {
    const qreal w = width();
    const qreal h = height();
    const qreal centredX = (w - size.width()) * 0.5;
    const qreal centredY = (h - size.height()) * 0.5;
    // Centred icons may sit at a negative offset: a picture larger than the button overhangs on every side.
    if (iconMargin < 0)
        return QPointF(centredX, centredY);
    const qreal m = iconMargin;
    QPointF pos;
    switch (iconPosValue) {
    case Left:
        pos = QPointF(m, centredY);
        break;
    case Top:
        pos = QPointF(centredX, m);
        break;
    case Right:
        pos = QPointF(w - m - size.width(), centredY);
        break;
    case Bottom:
        pos = QPointF(centredX, h - m - size.height());
        break;
    default:
        break;
    }
    return QPointF(std::max<qreal>(pos.x(), 0), std::max<qreal>(pos.y(), 0));
}

QRect KxPicBtn::textRect() {
    QRect area(0, 0, width(), height());
    const int w = width();
    const int h = height();
    const int t = textMargin;
    const int s = spacing;
    const int m = iconMargin;
    const QSize icon = iconSize();
    if (t <= 0)
        return area;
    switch (iconPosValue) {
    case Left:
        area.setLeft(icon.width() + s + m);
        area.setRight(t > w ? 0 : w - t);
        break;
    case Top:
        area.setTop(icon.height() + s + m);
        area.setBottom(t > h ? 0 : h - t);
        break;
    case Right:
        area.setLeft(std::min(t, w));
        area.setRight(w - s - m - icon.width());
        break;
    case Bottom:
        area.setTop(std::min(t, h));
        area.setBottom(h - s - m - icon.height());
        break;
    default:
        break;
    }
    return area;
}

int KxPicBtn::textAlignment() {
    if (textAlign > 0)
        return textAlign;
    switch (iconPosValue) {
    case Left:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Right:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case Bottom:
        return Qt::AlignHCenter | Qt::AlignTop;
    default: // Top and anything unknown
        return Qt::AlignHCenter | Qt::AlignBottom;
    }
}

void KxPicBtn::focusInEvent(QFocusEvent* event) {
    // Made on the first focus only: most buttons (every row's delete button) never take it. Space and, as a
    // push button, Enter press a focused button.
    KxFocusRing::attach(this);
    QPushButton::focusInEvent(event);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
void KxPicBtn::enterEvent(QEnterEvent* event) {
#else
void KxPicBtn::enterEvent(QEvent* event) {
#endif
    hover = true;
    update();
    QPushButton::enterEvent(event);
}

void KxPicBtn::leaveEvent(QEvent* event) {
    hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void KxPicBtn::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    drawState(currentState(), &painter);
}

QSize KxPicBtn::iconSize() {
    if (fixedIconSize.width() > 0 && fixedIconSize.height() > 0)
        return fixedIconSize;
    picRenderer->setPath(iconPaths[Normal], KxPicRenderer::None);
    return picRenderer->size();
}
