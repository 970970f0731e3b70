#include "kxstylesheet.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_KxStyleSheet : public QObject {
    Q_OBJECT

private slots:
    void nullWidgetIsIgnored();
    void secondSheetReplacesTheFirst();
    void unopenableFileLeavesNoSheet();
    void fileIsReadAsUtf8WithoutLineEndCarriageReturns();
    void moduleSheetGivesTheWindowItsLook_data();
    void moduleSheetGivesTheWindowItsLook();
};

void tst_KxStyleSheet::nullWidgetIsIgnored() {
    applyStyleSheet(nullptr, "QWidget{background:red}", false);
    applyStyleSheet(nullptr, ":/default/CoinNote.qss", true);
}

void tst_KxStyleSheet::secondSheetReplacesTheFirst() {
    QWidget host;
    host.resize(40, 40);
    applyStyleSheet(&host, "QWidget{background:#ff0000}", false);
    QCOMPARE(host.grab().toImage().pixelColor(20, 20), QColor("#ff0000"));
    applyStyleSheet(&host, "QLabel{color:#00ff00}", false);
    QCOMPARE(host.styleSheet(), QString("QLabel{color:#00ff00}"));
    QVERIFY(host.grab().toImage().pixelColor(20, 20) != QColor("#ff0000"));
}

void tst_KxStyleSheet::unopenableFileLeavesNoSheet() {
    QWidget host;
    applyStyleSheet(&host, "QWidget{background:#ff0000}", false);
    applyStyleSheet(&host, ":/default/NoSuchSheet.qss", true);
    QCOMPARE(host.styleSheet(), QString());
}

void tst_KxStyleSheet::fileIsReadAsUtf8WithoutLineEndCarriageReturns() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("sheet.qss");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("/* \xe4\xbb\x98\xe8\xb4\xb9 */\r\nQLabel{color:#00ff00}\r\n");
    file.close();

    QWidget host;
    applyStyleSheet(&host, path, true);
    QCOMPARE(host.styleSheet(), QString::fromUtf8("/* 付费 */\nQLabel{color:#00ff00}\n"));
}

void tst_KxStyleSheet::moduleSheetGivesTheWindowItsLook_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QColor>("colour");

    // A background from each group of rules, the first one included: it sits right after the file's
    // byte-order mark, which must not spoil it.
    QTest::addRow("dialog background (first rule)") << "QDialog"
                                                    << "" << QColor("#202123");
    QTest::addRow("separator") << "QWidget"
                               << "wdgLine" << QColor("#3C3F43");
    QTest::addRow("message bubble") << "QLabel"
                                    << "lbMsg" << QColor("#2E3033");
    QTest::addRow("confirm button") << "QPushButton"
                                    << "btnConfirm" << QColor("#20bef3");
}

void tst_KxStyleSheet::moduleSheetGivesTheWindowItsLook() {
    QFETCH(QString, type);
    QFETCH(QString, objectName);
    QFETCH(QColor, colour);

    QDialog dialog;
    dialog.resize(200, 100);
    QWidget* probe = &dialog;
    if (type == "QWidget")
        probe = new QWidget(&dialog);
    else if (type == "QLabel")
        probe = new QLabel(&dialog);
    else if (type == "QPushButton")
        probe = new QPushButton(&dialog);
    if (probe != &dialog) {
        probe->setObjectName(objectName);
        probe->setGeometry(20, 20, 120, 40);
    }
    applyStyleSheet(&dialog, ":/default/CoinNote.qss", true);
    QVERIFY(!dialog.styleSheet().isEmpty());
    const QImage image = dialog.grab().toImage();
    QCOMPARE(image.pixelColor(probe == &dialog ? QPoint(100, 80) : QPoint(80, 40)).rgb(), colour.rgb());
}

QTEST_MAIN(tst_KxStyleSheet)
#include "tst_kxstylesheet.moc"
