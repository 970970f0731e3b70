#include "coinnoteamountlabel.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLatin1Char>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVector>
#include <QtMath>

namespace {

// Built once when the module loads; the amount goes in place of %1.
const QString coinHtmlTemplate = QStringLiteral(
    "<table width=\"100%\" ><tr><td><p><img src=\":/default/Gold.svg\"/></p></td>"
    "<td style=\" vertical-align:middle;\"><p><span style=\"font-size:11px;color:#E6ffffff;\">&nbsp;%1</span>"
    "</p></td></tr></table>");

// What the template's "&nbsp;" becomes in the document: the first character of the amount's block.
constexpr char16_t amountLead = 0x00A0;

// The document a QLabel makes of the template with this amount, set up as QLabel sets up its own, laid out at
// its natural width.
std::unique_ptr<QTextDocument> labelDocument(const QString& amount, const QFont& font,
                                             Qt::Alignment alignment) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setHtml(CoinNoteAmountLabel::htmlFor(amount));
    QTextOption option = document->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::ManualWrap);
    document->setDefaultTextOption(option);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setMargin(0);
    document->rootFrame()->setFrameFormat(root);
    document->setTextWidth(-1);
    return document;
}

QTextBlock blockStartingWith(const QTextDocument& document, QChar first) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(first))
            return block;
    }
    return QTextBlock();
}

// Whether the document holds the amount as it is: markup would read '<' and '&' otherwise, and takes every
// space but the no-break one for a space it may collapse (a locale grouping by narrow no-break spaces).
bool readsAsItself(const QString& amount) {
    for (const QChar c : amount) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&') ||
            (c.isSpace() && c != QChar(QChar::Nbsp)))
            return false;
    }
    return true;
}

} // namespace

// The template's layout for one font and alignment, taken from real documents of it.
struct CoinNoteAmountLabel::Shape {
    Qt::Alignment alignment = Qt::Alignment();
    // Whether amounts can be measured and drawn from it: false when the template's parts moved with the
    // amount, or its width grew otherwise than by the amount's cell.
    bool exact = false;
    QFont font;
    QTextOption option;
    QTextCharFormat format;
    // The document's natural width is this plus its amount's line, whose width is the amount's rounded up to
    // whole pixels plus lineExtra; its natural height.
    qreal fixedWidth = 0;
    qreal lineExtra = 0;
    qreal naturalHeight = 0;
    // Laid out at its natural width: its height, where the amount's block is drawn and the line's place in
    // the block (the picture's block, only to see that it stays).
    qreal height = 0;
    QPointF blockOrigin;
    QPointF linePosition;
    QRectF pictureBlock;
    // The template without an amount, laid out: it draws the coin picture as the label's document would.
    std::unique_ptr<QTextDocument> picture;

    qreal lineWidth(qreal natural) const { return qCeil(natural) + lineExtra; }
    int documentWidth(qreal natural) const { return qCeil(fixedWidth + lineWidth(natural)); }

    // The amount laid out as the document lays out its block (the layout's position is the block's origin).
    std::unique_ptr<QTextLayout> layoutAmount(const QString& amount) const {
        const QString text = QChar(amountLead) + amount;
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->setTextOption(option);
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = text.size();
        range.format = format;
        layout->setFormats({range});
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(QWIDGETSIZE_MAX);
        line.setLineWidth(lineWidth(line.naturalTextWidth()));
        line.setPosition(linePosition);
        layout->endLayout();
        return layout;
    }
};

namespace {

struct ShapeKey {
    QFont font;
    int alignment = 0;

    bool operator==(const ShapeKey& other) const {
        return alignment == other.alignment && font == other.font;
    }
};

uint qHash(const ShapeKey& key, uint seed = 0) {
    return qHash(key.font, seed) ^ ::qHash(key.alignment, seed);
}

using ShapeTable = QHash<ShapeKey, std::shared_ptr<const CoinNoteAmountLabel::Shape>>;

// Whether the table is emptied when the application goes.
bool shapesRegistered = false;

ShapeTable& shapes() {
    static ShapeTable table;
    if (!shapesRegistered) {
        shapesRegistered = true;
        // The documents hold the coin picture: they go while the application is still there, and a later
        // application of the same process registers again.
        qAddPostRoutine([] {
            shapes().clear();
            shapesRegistered = false;
        });
    }
    return table;
}

// Where the sample's parts sit in its laid-out document: the first sample sets them in the shape, each later
// one must find them the same. False when they differ.
bool keepsPlaces(CoinNoteAmountLabel::Shape& shape, QTextDocument& document, const QTextBlock& block,
                 const QTextBlock& pictureBlock, const QSizeF& natural, bool first) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const QTextLine line = block.layout()->lineAt(0);
    const qreal fixedWidth = natural.width() - line.width();
    const qreal lineExtra = line.width() - qCeil(line.naturalTextWidth());
    const qreal height = layout->documentSize().height();
    const QPointF blockOrigin = layout->blockBoundingRect(block).topLeft();
    const QRectF pictureRect = layout->blockBoundingRect(pictureBlock);
    if (first) {
        shape.format = block.begin().fragment().charFormat();
        shape.option = block.layout()->textOption();
        shape.fixedWidth = fixedWidth;
        shape.lineExtra = lineExtra;
        shape.naturalHeight = natural.height();
        shape.height = height;
        shape.blockOrigin = blockOrigin;
        shape.linePosition = line.position();
        shape.pictureBlock = pictureRect;
        return true;
    }
    return fixedWidth == shape.fixedWidth && lineExtra == shape.lineExtra &&
           natural.height() == shape.naturalHeight && height == shape.height &&
           blockOrigin == shape.blockOrigin && line.position() == shape.linePosition &&
           pictureRect == shape.pictureBlock;
}

// Lays out the label's document for the sample amount (the shape's own picture for none) and checks that the
// template measures it exactly as the document does.
bool fitsShape(CoinNoteAmountLabel::Shape& shape, const QString& sample, bool first) {
    std::unique_ptr<QTextDocument> own =
        sample.isEmpty() ? nullptr : labelDocument(sample, shape.font, shape.alignment);
    QTextDocument* document = own ? own.get() : shape.picture.get();
    // Asking for the size lays the document out.
    const QSizeF natural = document->size();
    const QTextBlock block = blockStartingWith(*document, QChar(amountLead));
    const QTextBlock pictureBlock = blockStartingWith(*document, QChar(QChar::ObjectReplacementCharacter));
    if (!block.isValid() || !pictureBlock.isValid() || block.layout()->lineCount() != 1 ||
        block.text() != QChar(amountLead) + sample)
        return false;
    if (natural.width() != qCeil(natural.width()))
        return false;
    document->setTextWidth(natural.width());
    if (!keepsPlaces(shape, *document, block, pictureBlock, natural, first))
        return false;
    // The amount shaped on its own measures as in the document.
    const QTextLine line = block.layout()->lineAt(0);
    const std::unique_ptr<QTextLayout> alone = shape.layoutAmount(sample);
    return alone->lineAt(0).naturalTextWidth() == line.naturalTextWidth() &&
           shape.documentWidth(line.naturalTextWidth()) == natural.width();
}

std::shared_ptr<const CoinNoteAmountLabel::Shape> makeShape(const QFont& font, Qt::Alignment alignment) {
    auto shape = std::make_shared<CoinNoteAmountLabel::Shape>();
    shape->alignment = alignment;
    shape->font = font;
    shape->picture = labelDocument(QString(), font, alignment);
    // Amounts of several lengths, and none: the parts must stay where they are and the width grow by the
    // amount's alone, or what holds for these would not hold for the amounts between.
    const QString samples[] = {QString(), QStringLiteral("0"), QStringLiteral("98,765"),
                               QStringLiteral("1,234,567,890")};
    bool first = true;
    for (const QString& sample : samples) {
        if (!fitsShape(*shape, sample, first))
            return shape;
        first = false;
    }
    shape->exact = true;
    return shape;
}

} // namespace

CoinNoteAmountLabel::CoinNoteAmountLabel(QWidget* parent)
    : QLabel(parent) {}

CoinNoteAmountLabel::~CoinNoteAmountLabel() = default;

QString CoinNoteAmountLabel::htmlFor(const QString& amount) {
    return coinHtmlTemplate.arg(amount, 0, QLatin1Char(' '));
}

void CoinNoteAmountLabel::setAmount(const QString& amount) {
    if (amount == amountText && !html.isEmpty() && text() == html)
        return;
    amountText = amount;
    html = htmlFor(amount);
    amountLayout.reset();
    setText(html);
}

const CoinNoteAmountLabel::Shape* CoinNoteAmountLabel::shape() const {
    // The setup the shape is taken for: the template as set, QLabel's rich text at its natural width with
    // nothing around it but the contents margins.
    if (html.isEmpty() || text() != html || textFormat() == Qt::PlainText || wordWrap() || margin() != 0 ||
        indent() > 0 || frameWidth() != 0 || layoutDirection() != Qt::LeftToRight ||
        !(alignment() & Qt::AlignLeft) || !readsAsItself(amountText) ||
        (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return nullptr;
    if (!shapeInUse || shapeInUse->alignment != alignment()) {
        const ShapeKey key{font(), int(alignment())};
        ShapeTable& table = shapes();
        auto known = table.constFind(key);
        if (known == table.constEnd())
            known = table.insert(key, makeShape(font(), alignment()));
        shapeInUse = known.value();
        amountLayout.reset();
    }
    return shapeInUse->exact ? shapeInUse.get() : nullptr;
}

int CoinNoteAmountLabel::naturalWidth() const {
    // Measured with the stylesheet's font, as QLabel measures.
    ensurePolished();
    const Shape* known = shape();
    if (!known)
        return -1;
    if (!amountLayout)
        amountLayout = known->layoutAmount(amountText);
    return known->documentWidth(amountLayout->lineAt(0).naturalTextWidth());
}

QSize CoinNoteAmountLabel::sizeHint() const {
    const int width = naturalWidth();
    if (width < 0)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 qCeil(shapeInUse->naturalHeight) + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSize CoinNoteAmountLabel::minimumSizeHint() const {
    // Rich text that does not wrap: QLabel's minimum is its hint.
    return naturalWidth() < 0 ? QLabel::minimumSizeHint() : sizeHint();
}

void CoinNoteAmountLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        shapeInUse.reset();
        amountLayout.reset();
    }
    QLabel::changeEvent(event);
}

void CoinNoteAmountLabel::paintEvent(QPaintEvent* event) {
    const int width = naturalWidth();
    const QRect contents = contentsRect();
    // Drawn by hand only at the width the document was measured at: elsewhere it spreads over its columns.
    if (width < 0 || contents.width() != width) {
        QLabel::paintEvent(event);
        return;
    }
    const Shape& known = *shapeInUse;
    QPainter painter(this);
    drawFrame(&painter);
    // Where QLabel puts its document: centred in the label when shorter, else from its top.
    qreal top = 0;
    if (alignment() & Qt::AlignVCenter)
        top = qMax((contents.height() - known.height) / 2, qreal(0));
    else if (alignment() & Qt::AlignBottom)
        top = qMax(contents.height() - known.height, qreal(0));
    const QRect place =
        QRectF(contents.x(), contents.y() + top, contents.width(), contents.height()).toAlignedRect();
    painter.translate(place.topLeft());
    painter.setClipRect(place.translated(-place.topLeft()));

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    if (foregroundRole() != QPalette::Text && isEnabled())
        context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    painter.save();
    known.picture->documentLayout()->draw(&painter, context);
    painter.restore();
    amountLayout->draw(&painter, known.blockOrigin);
}
