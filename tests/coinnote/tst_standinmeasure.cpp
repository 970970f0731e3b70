#include "coinnoteitemwdg.h"
#include "kxstylesheet.h"
#include "kxwraplabel.h"
#include "namedpart.h"
#include "standinmeasure.h"

#include <QtTest>

// The stand-in measure must give the very height the label gives the text itself, at every width: a row
// sized by it and painted by the label would otherwise clip a line or show a blank one.
class tst_StandInMeasure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void agreesWithTheLabel_data();
    void agreesWithTheLabel();
    void agreesOverManyTextsAndWidths();

private:
    QWidget window;
    KxWrapLabel* label = nullptr;
};

void tst_StandInMeasure::initTestCase() {
    // A row as the window styles it: the bubble's font, padding and frame.
    window.setObjectName(QStringLiteral("CoinNoteDlg"));
    applyStyleSheet(&window, QStringLiteral(":/default/CoinNote.qss"), true);
    auto* row = new CoinNoteItemWdg(&window);
    row->ensurePolished();
    label = namedPart<KxWrapLabel>(row, "lbMsg");
    label->ensurePolished();
    QVERIFY(label);
}

void tst_StandInMeasure::agreesWithTheLabel_data() {
    QTest::addColumn<QString>("text");
    const QString party = QString::fromUtf8("\xF0\x9F\x8E\x89");
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
    const QString thumbTone = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    QTest::addRow("no emoji") << QStringLiteral("Hello from Berlin, love the stream!");
    QTest::addRow("one emoji") << QStringLiteral("Hello from Berlin, love the stream! ") + party + " #12";
    QTest::addRow("emoji run wrapping") << party.repeated(80);
    QTest::addRow("emoji between ideographs")
        << QString::fromUtf8("主播今天") + rocket + QString::fromUtf8("唱的歌").repeated(30);
    QTest::addRow("skin tone") << QStringLiteral("nice ").repeated(20) + thumbTone +
                                      QStringLiteral(" yes").repeated(20);
    QTest::addRow("joined family") << QStringLiteral("we ") + family +
                                          QStringLiteral(" watch every night ").repeated(8);
    QTest::addRow("lone skin tone") << QString::fromUtf8("\xF0\x9F\x8F\xBD") + QStringLiteral(" tone");
    QTest::addRow("lines") << QStringLiteral("first ") + party + QStringLiteral("\nsecond\n\n") + rocket;
    QTest::addRow("emoji against a long word")
        << QStringLiteral("x").repeated(120) + party + QStringLiteral("y").repeated(60);
    QTest::addRow("text symbol") << QString::fromUtf8("I \xE2\x9D\xA4\xEF\xB8\x8F it ") + party;
    QTest::addRow("empty") << QString();
}

void tst_StandInMeasure::agreesWithTheLabel() {
    QFETCH(QString, text);
    for (int width : {60, 120, 250, 390})
        QCOMPARE(StandInMeasure::heightForText(*label, text, width), label->heightForText(text, width));
}

// Emoji at every place of a text, the line full to one pixel either side of it.
void tst_StandInMeasure::agreesOverManyTextsAndWidths() {
    const QStringList emoji{QString::fromUtf8("\xF0\x9F\x8E\x89"), QString::fromUtf8("\xF0\x9F\x9A\x80"),
                            QString::fromUtf8("\xF0\x9F\x98\x82")};
    const QString base = QString::fromUtf8("To the moon 主播 and back, every night! ");
    for (int at = 0; at <= base.size(); ++at) {
        QString text = base;
        text.insert(at, emoji.at(at % emoji.size()));
        text += base;
        for (int width = 150; width <= 390; width += 7) {
            QCOMPARE(StandInMeasure::heightForText(*label, text, width), label->heightForText(text, width));
        }
    }
}

QTEST_MAIN(tst_StandInMeasure)
#include "tst_standinmeasure.moc"
