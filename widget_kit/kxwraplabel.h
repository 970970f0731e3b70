#pragma once

#include <QLabel>
#include <QString>
#include <QTextLayout>

// A plain-text label that wraps at word boundaries and, where a word is wider than the line, anywhere inside
// it, so no part of the text is ever cut off at the edge. Frame, padding and indent behave as in QLabel.
// heightForText measures a text without setting it, with the very layout that paints it.
class QTextLayout;

class KxWrapLabel : public QLabel {
    Q_OBJECT

public:
    explicit KxWrapLabel(QWidget* parent = nullptr);
    ~KxWrapLabel() override;

    // The height the label takes at the given width once it shows text; the label's own text is not used.
    int heightForText(const QString& text, int width) const;
    // Lays out layout's lines at width, spaced as QPainter spaces wrapped text (leading between lines), so
    // a text of several lines looks as in a QLabel; returns their height.
    static qreal layOutLines(QTextLayout& layout, qreal width, qreal leading);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room frame, padding and indent take from the text, left + right and top + bottom.
    int extraWidth() const;
    int extraHeight() const;
    int indentForSize() const;
    // The text laid out in lines of the given width, and its height. Kept, by font, width and text, for the
    // next call: shaping is most of a row's cost, and measuring, layout and painting all ask for the same
    // one. The reference holds until the next call.
    const QTextLayout& layoutFor(const QString& text, qreal width, qreal* height) const;
};
