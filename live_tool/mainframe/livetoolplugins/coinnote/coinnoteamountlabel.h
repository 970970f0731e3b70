#pragma once

#include <QLabel>
#include <QString>

#include <memory>

class QTextLayout;

// The row's coin amount: the coin picture and the amount, as rich text. Its text is the coin template with
// the amount, as a QLabel given it would hold, and it measures and looks exactly as that QLabel would; but it
// lays out no document per amount. A QLabel parses its text into a document for every new amount and lays it
// out several times to measure it, most of the cost of filling a row as the list scrolls. Here the template
// is laid out once per font and alignment, and an amount only shapes its digits, which are drawn where that
// document puts them. Whatever the shape does not cover (an amount that markup would change, a label laid
// out at another width than its hint, or set up otherwise than the row's) QLabel measures and paints.
class CoinNoteAmountLabel : public QLabel {
    Q_OBJECT

public:
    // The template's layout for one font and alignment (defined with the label's code).
    struct Shape;

    explicit CoinNoteAmountLabel(QWidget* parent = nullptr);
    ~CoinNoteAmountLabel() override;

    // Shows the amount, already formatted, in the coin template; the same amount again changes nothing.
    void setAmount(const QString& amount);
    // The template with the amount in place of %1: the text the label holds.
    static QString htmlFor(const QString& amount);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The template's layout for the label's font and alignment, made on first use and shared by every label
    // with the same ones; null where it does not apply (see above).
    const Shape* shape() const;
    // The width the label's document would take with the amount, or -1 where the shape does not apply.
    int naturalWidth() const;

    QString amountText;
    // The text setAmount gave: a text set otherwise is QLabel's to show.
    QString html;
    mutable std::shared_ptr<const Shape> shapeInUse;
    // The amount with the space before it, shaped as the template's document shapes it; made when first
    // measured.
    mutable std::unique_ptr<QTextLayout> amountLayout;
};
