#include "kxwraplabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

KxWrapLabel::KxWrapLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

KxWrapLabel::~KxWrapLabel() = default;

int KxWrapLabel::indentForSize() const {
    // As QLabel sizes itself: a framed label without an indent of its own is indented by an "x".
    int m = indent();
    if (m < 0 && frameWidth())
        m = fontMetrics().horizontalAdvance(QLatin1Char('x')) - margin() * 2;
    return qMax(m, 0);
}

int KxWrapLabel::extraWidth() const {
    const QMargins cm = contentsMargins();
    const Qt::Alignment align = alignment();
    const int m = (align & (Qt::AlignLeft | Qt::AlignRight)) ? indentForSize() : 0;
    return cm.left() + cm.right() + 2 * margin() + m;
}

int KxWrapLabel::extraHeight() const {
    const QMargins cm = contentsMargins();
    const Qt::Alignment align = alignment();
    const int m = (align & (Qt::AlignTop | Qt::AlignBottom)) ? indentForSize() : 0;
    return cm.top() + cm.bottom() + 2 * margin() + m;
}

const QTextLayout& KxWrapLabel::layoutFor(const QString& text, qreal width) const {
    if (laidOut && width == laidOutWidth && text == laidOutText)
        return *laidOut;
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    laidOut = std::make_unique<QTextLayout>(lines, font());
    laidOut->setTextOption(option);
    laidOut->setCacheEnabled(true);

    // Lines are spaced as QPainter spaces wrapped text, so a text of several lines looks as in a QLabel.
    const qreal leading = fontMetrics().leading();
    qreal height = -leading;
    laidOut->beginLayout();
    for (QTextLine line = laidOut->createLine(); line.isValid(); line = laidOut->createLine()) {
        line.setLineWidth(width);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    laidOut->endLayout();
    laidOutText = text;
    laidOutWidth = width;
    laidOutHeight = qMax<qreal>(height, 0);
    return *laidOut;
}

int KxWrapLabel::heightForText(const QString& text, int width) const {
    width = qMax(width, minimumWidth());
    const qreal textWidth = qMax(width - extraWidth(), 0);
    layoutFor(text, textWidth);
    return qMax(qCeil(laidOutHeight) + extraHeight(), minimumHeight());
}

bool KxWrapLabel::hasHeightForWidth() const {
    return true;
}

int KxWrapLabel::heightForWidth(int width) const {
    return heightForText(text(), width);
}

QSize KxWrapLabel::sizeHint() const {
    const int width = qMax(minimumWidth(), qMin(maximumWidth(), fontMetrics().averageCharWidth() * 80));
    return QSize(width, heightForWidth(width));
}

QSize KxWrapLabel::minimumSizeHint() const {
    return QSize(minimumWidth(), heightForWidth(qMax(minimumWidth(), width())));
}

void KxWrapLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);

    // The text keeps QLabel's place inside the frame (half an "x" in from the padding), and wraps at the same
    // width heightForText measured with, so what was measured is exactly what is painted.
    QRect cr = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int m = indent();
    if (m < 0 && frameWidth())
        m = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    const Qt::Alignment align = alignment();
    if (m > 0) {
        if (align & Qt::AlignLeft)
            cr.setLeft(cr.left() + m);
        if (align & Qt::AlignTop)
            cr.setTop(cr.top() + m);
    }
    const qreal textWidth = qMax(width() - extraWidth(), 0);
    const QTextLayout& layout = layoutFor(text(), textWidth);
    painter.setClipRect(contentsRect());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, cr.topLeft());
}

void KxWrapLabel::changeEvent(QEvent* event) {
    // A new font (the stylesheet's, at polish) lays every text out anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        laidOut.reset();
    QLabel::changeEvent(event);
}
