#include "coinnoteamountlabel.h"
#include "kxstylesheet.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

namespace {

// A label in a window that carries the module's stylesheet over the dialog's background, as in a row.
struct StyledHost {
    QWidget host;

    StyledHost() {
        applyStyleSheet(&host, QStringLiteral(":/default/CoinNote.qss"), true);
        host.setObjectName(QStringLiteral("host"));
        host.setStyleSheet(host.styleSheet() + QStringLiteral("QWidget#host{background:#202123;}"));
    }

    // The label styled as the row's coin label and sized as the form sizes it.
    template <typename Label>
    Label* add() {
        auto* label = new Label(&host);
        label->setObjectName(QStringLiteral("lbCoin"));
        label->setMinimumSize(0, 16);
        label->setMaximumSize(QWIDGETSIZE_MAX, 16);
        return label;
    }

    // Shown at the label's size, painted as on screen.
    QImage shown(QLabel* label, int width) {
        label->setGeometry(0, 0, width, 16);
        host.resize(width, 16);
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
            return QImage();
        return host.grab().toImage();
    }
};

} // namespace

class tst_CoinNoteAmountLabel : public QObject {
    Q_OBJECT

private slots:
    void looksAndMeasuresAsARichTextLabel_data();
    void looksAndMeasuresAsARichTextLabel();
    void amountChangesNoDocument();
};

// The label against a QLabel given the same text, which is what the row showed before: the same size hints,
// the same pixels at the width the row gives it, and at widths it is not given (a label laid out wider or
// narrower than its hint).
void tst_CoinNoteAmountLabel::looksAndMeasuresAsARichTextLabel_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("extraWidth");

    const QList<QPair<const char*, QString>> amounts = {
        {"none", QString()},
        {"zero", QStringLiteral("0")},
        {"one digit", QStringLiteral("7")},
        {"three digits", QStringLiteral("999")},
        {"grouped", QStringLiteral("12,345")},
        {"long grouped", QStringLiteral("1,234,567,890")},
        {"largest int", QStringLiteral("2,147,483,647")},
        {"twenty-one digits", QStringLiteral("100,000,000,000,000,000,000")},
        {"negative", QStringLiteral("-5")},
        // Other locales' group separators: a narrow no-break space, a right single quote, a dot.
        {"narrow space groups", QStringLiteral("1\u202F234\u202F567")},
        {"quote groups", QStringLiteral("1\u2019234\u2019567")},
        {"dot groups", QStringLiteral("1.234.567")},
    };
    for (const auto& amount : amounts) {
        for (int extra : {0, 1, 9, -3})
            QTest::addRow("%s, %+d px", amount.first, extra) << amount.second << extra;
    }
}

void tst_CoinNoteAmountLabel::looksAndMeasuresAsARichTextLabel() {
    QFETCH(QString, amount);
    QFETCH(int, extraWidth);

    StyledHost mine;
    auto* label = mine.add<CoinNoteAmountLabel>();
    label->setAmount(amount);
    StyledHost plain;
    QLabel* reference = plain.add<QLabel>();
    reference->setText(CoinNoteAmountLabel::htmlFor(amount));

    QCOMPARE(label->text(), reference->text());
    QCOMPARE(label->sizeHint(), reference->sizeHint());
    QCOMPARE(label->minimumSizeHint(), reference->minimumSizeHint());
    const int width = reference->sizeHint().width() + extraWidth;
    const QImage expected = plain.shown(reference, width);
    QVERIFY(!expected.isNull());
    QCOMPARE(mine.shown(label, width), expected);
}

// A QLabel parses its rich text into a document for each text it is given; this label only holds the text.
void tst_CoinNoteAmountLabel::amountChangesNoDocument() {
    StyledHost mine;
    auto* label = mine.add<CoinNoteAmountLabel>();
    for (const QString& amount : {QStringLiteral("500"), QStringLiteral("1,234,567,890")}) {
        label->setAmount(amount);
        QVERIFY(!mine.shown(label, label->sizeHint().width()).isNull());
        QVERIFY(label->text().contains(QStringLiteral("&nbsp;") + amount + QLatin1Char('<')));
        for (const QTextDocument* document : label->findChildren<QTextDocument*>())
            QVERIFY2(document->isEmpty(), qPrintable(document->toPlainText()));
    }
}

QTEST_MAIN(tst_CoinNoteAmountLabel)
#include "tst_coinnoteamountlabel.moc"
