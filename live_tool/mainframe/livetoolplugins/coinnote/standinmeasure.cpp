#include "standinmeasure.h"

#include "kxwraplabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>
#include <QVector>
#include <QtMath>

#include <map>
#include <memory>

namespace {

// One ideograph: the same line-break class as the pictographs (ID), and no colour font behind it.
constexpr char16_t standIn = 0x4E00;

bool isPictograph(uint cp) {
    return cp >= 0x1F300 && cp <= 0x1FAFF && !(cp >= 0x1F3FB && cp <= 0x1F3FF);
}

bool extendsCluster(uint cp) {
    return (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0xFE0F || (cp >= 0xE0020 && cp <= 0xE007F);
}

uint codePointAt(const QString& text, int i, int* length) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *length = 1;
    return c.unicode();
}

// The end of the emoji cluster starting at i: a pictograph, its modifiers, and pictographs joined to it.
int clusterEnd(const QString& text, int i) {
    int length = 0;
    if (!isPictograph(codePointAt(text, i, &length)))
        return i;
    int end = i + length;
    while (end < text.size()) {
        const uint cp = codePointAt(text, end, &length);
        if (extendsCluster(cp)) {
            end += length;
            continue;
        }
        int next = 0;
        if (cp == 0x200D && end + 1 < text.size() && isPictograph(codePointAt(text, end + 1, &next))) {
            end += 1 + next;
            continue;
        }
        break;
    }
    return end;
}

struct LineBox {
    qreal ascent = 0;
    qreal descent = 0;
    qreal width = 0;
};

LineBox boxOf(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1 << 20);
    layout.endLayout();
    return {line.ascent(), line.descent(), line.naturalTextWidth()};
}

// What is known of one font: its own line box, its stand-in's width, each cluster's width (or -1 where the
// cluster would change a line's height).
struct FontClusters {
    explicit FontClusters(const QFont& font)
        : plain(boxOf(QStringLiteral("x"), font)) {
        const LineBox ideograph = boxOf(QString(QChar(standIn)), font);
        standInWidth = ideograph.width;
        usable = ideograph.ascent <= plain.ascent && ideograph.descent <= plain.descent;
    }

    qreal widthOf(const QString& cluster, const QFont& font) {
        const auto known = widths.constFind(cluster);
        if (known != widths.cend())
            return *known;
        const LineBox box = boxOf(cluster, font);
        const qreal width = box.ascent <= plain.ascent && box.descent <= plain.descent ? box.width : -1;
        if (widths.size() < StandInMeasure::keptClusters)
            widths.insert(cluster, width);
        return width;
    }

    LineBox plain;
    qreal standInWidth = 0;
    bool usable = false;
    QHash<QString, qreal> widths;
};

FontClusters& clustersOf(const QFont& font) {
    // A few fonts at most, kept for the process.
    static std::map<QString, std::unique_ptr<FontClusters>> fonts;
    std::unique_ptr<FontClusters>& entry = fonts[font.key()];
    if (!entry)
        entry = std::make_unique<FontClusters>(font);
    return *entry;
}

// The text with its clusters stood in for, and the spacing that gives each stand-in its cluster's width;
// false when a cluster cannot be.
bool standInFor(const QString& text, const QFont& font, QString* measured,
                QVector<QTextLayout::FormatRange>* spacing) {
    FontClusters* clusters = nullptr;
    for (int i = 0; i < text.size();) {
        const int end = clusterEnd(text, i);
        if (end == i) {
            measured->append(text.at(i++));
            continue;
        }
        if (!clusters) {
            clusters = &clustersOf(font);
            if (!clusters->usable)
                return false;
        }
        const qreal width = clusters->widthOf(text.mid(i, end - i), font);
        if (width < 0)
            return false;
        QTextLayout::FormatRange range;
        range.start = measured->size();
        range.length = 1;
        range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        range.format.setFontLetterSpacing(width - clusters->standInWidth);
        spacing->append(range);
        measured->append(QChar(standIn));
        i = end;
    }
    return true;
}

// The room frame, padding and indent take from the text, as the label reckons it.
struct Room {
    int width = 0;
    int height = 0;
};

Room roomOf(const KxWrapLabel& label) {
    int indent = label.indent();
    if (indent < 0 && label.frameWidth())
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) - label.margin() * 2;
    indent = qMax(indent, 0);
    const QMargins cm = label.contentsMargins();
    const Qt::Alignment align = label.alignment();
    Room room;
    room.width = cm.left() + cm.right() + 2 * label.margin() +
                 ((align & (Qt::AlignLeft | Qt::AlignRight)) ? indent : 0);
    room.height = cm.top() + cm.bottom() + 2 * label.margin() +
                  ((align & (Qt::AlignTop | Qt::AlignBottom)) ? indent : 0);
    return room;
}

// The lines laid out and spaced as the label lays out and spaces them.
qreal linesHeight(const KxWrapLabel& label, QString text, const QVector<QTextLayout::FormatRange>& spacing,
                  qreal width) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(label.layoutDirection());
    QTextLayout layout(text, label.font());
    layout.setTextOption(option);
    layout.setFormats(spacing);
    return KxWrapLabel::layOutLines(layout, width, label.fontMetrics().leading());
}

} // namespace

int StandInMeasure::heightForText(const KxWrapLabel& label, const QString& text, int width) {
    QString measured;
    QVector<QTextLayout::FormatRange> spacing;
    measured.reserve(text.size());
    if (!standInFor(text, label.font(), &measured, &spacing))
        return label.heightForText(text, width);
    const Room room = roomOf(label);
    width = qMax(width, label.minimumWidth());
    const qreal lines = linesHeight(label, measured, spacing, qMax(width - room.width, 0));
    return qMax(qCeil(lines) + room.height, label.minimumHeight());
}
