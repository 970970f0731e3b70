#include "kxwraplabel.h"

#include <QCache>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <memory>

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

namespace {

struct LaidOutText {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

// What a laid-out text depends on, and nothing else.
struct LayoutKey {
    QFont font;
    int direction = 0;
    qreal width = 0;
    QString text;

    bool operator==(const LayoutKey& other) const {
        return width == other.width && direction == other.direction && text == other.text &&
               font == other.font;
    }
};

uint qHash(const LayoutKey& key, uint seed = 0) {
    return qHash(key.text, seed) ^ qHash(key.font, seed) ^ ::qHash(int(key.width * 64) + key.direction, seed);
}

// The module's one text cache, shared by every label: the list measures a text with one label and its row
// shows it with another. About a few screens of texts; a refill keeps the heights of unchanged records in
// their items and asks nothing here.
QCache<LayoutKey, LaidOutText>& laidOutTexts() {
    static QCache<LayoutKey, LaidOutText> texts(128);
    return texts;
}

} // namespace

const QTextLayout& KxWrapLabel::layoutFor(const QString& text, qreal width, qreal* height) const {
    const LayoutKey key{font(), int(layoutDirection()), width, text};
    if (LaidOutText* known = laidOutTexts().object(key)) {
        *height = known->height;
        return *known->layout;
    }
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    auto entry = std::make_unique<LaidOutText>();
    entry->layout = std::make_unique<QTextLayout>(lines, font());
    QTextLayout& layout = *entry->layout;
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    entry->height = layOutLines(layout, width, fontMetrics().leading());
    *height = entry->height;
    LaidOutText* kept = entry.release();
    laidOutTexts().insert(key, kept);
    return *kept->layout;
}

int KxWrapLabel::heightForText(const QString& text, int width) const {
    width = qMax(width, minimumWidth());
    const qreal textWidth = qMax(width - extraWidth(), 0);
    qreal textHeight = 0;
    layoutFor(text, textWidth, &textHeight);
    return qMax(qCeil(textHeight) + extraHeight(), minimumHeight());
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
    qreal textHeight = 0;
    const QTextLayout& layout = layoutFor(text(), textWidth, &textHeight);
    painter.setClipRect(contentsRect());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, cr.topLeft());
}

qreal KxWrapLabel::layOutLines(QTextLayout& layout, qreal width, qreal leading) {
    qreal y = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return qMax<qreal>(y, 0);
}
