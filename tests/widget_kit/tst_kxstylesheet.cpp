#include "kxstylesheet.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList styleMessages;
QtMessageHandler previousHandler = nullptr;

// Keeps the stylesheet parser's complaints for the test to show; everything else goes on as usual.
void keepStyleMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("QCssParser")) || message.contains(QLatin1String("color")))
        styleMessages.append(message);
    else
        previousHandler(type, context, message);
}

QString moduleSheet() {
    QFile file(":/default/CoinNote.qss");
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// A dialog with a vertical scroll bar whose handle sits at the top and whose page area fills the rest.
QImage scrollBarUnder(const QString& sheet) {
    QDialog dialog;
    dialog.resize(60, 200);
    auto* bar = new QScrollBar(Qt::Vertical, &dialog);
    bar->setGeometry(20, 10, 6, 180);
    bar->setRange(0, 500);
    bar->setPageStep(100);
    applyStyleSheet(&dialog, sheet, false);
    return dialog.grab().toImage();
}

} // namespace

class tst_KxStyleSheet : public QObject {
    Q_OBJECT

private slots:
    void nullWidgetIsIgnored();
    void secondSheetReplacesTheFirst();
    void unopenableFileLeavesNoSheet();
    void fileIsReadAsUtf8WithoutLineEndCarriageReturns();
    void moduleSheetGivesTheWindowItsLook_data();
    void moduleSheetGivesTheWindowItsLook();
    void moduleSheetAppliesWithoutColourWarnings();
    void scrollBarColoursLookAsInTheirEarlierNotation();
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

void tst_KxStyleSheet::moduleSheetAppliesWithoutColourWarnings() {
    // Everything the sheet's rules reach: a dialog, a list long enough for its scroll bar, a scroll area
    // with one, labels and buttons by their object names.
    QDialog dialog;
    dialog.resize(300, 200);
    auto* list = new QListWidget(&dialog);
    list->setGeometry(0, 0, 150, 100);
    for (int i = 0; i < 50; ++i)
        list->addItem(QString::number(i));
    auto* area = new QScrollArea(&dialog);
    area->setGeometry(150, 0, 150, 100);
    auto* inside = new QWidget;
    inside->resize(100, 1000);
    area->setWidget(inside);
    for (const char* name : {"labelTitle", "lbMsg", "lbUserName", "lbCoin"})
        (new QLabel(name, &dialog))->setObjectName(name);
    for (const char* name : {"btnConfirm", "btnCancel"})
        (new QPushButton(name, &dialog))->setObjectName(name);

    styleMessages.clear();
    previousHandler = qInstallMessageHandler(keepStyleMessages);
    applyStyleSheet(&dialog, ":/default/CoinNote.qss", true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.grab();
    qInstallMessageHandler(previousHandler);
    QVERIFY2(styleMessages.isEmpty(), qPrintable(styleMessages.join('\n')));
}

void tst_KxStyleSheet::scrollBarColoursLookAsInTheirEarlierNotation() {
    // The sheet once wrote these as rgb() with a fourth value, which Qt reads as the alpha but warns about;
    // rgba() with the same values is the notation Qt expects for it.
    const QString sheet = moduleSheet();
    QCOMPARE(sheet.count("rgba(0,0,0,0%)"), 3);
    QCOMPARE(sheet.count("rgba(255,255,255,25%)"), 1);
    const QImage now = scrollBarUnder(sheet);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // The earlier notation looked right only because Qt 5 reads a fourth value in rgb() as the alpha; Qt 6
    // reads it otherwise, so there the pixels below are the whole check.
    QString earlier = sheet;
    earlier.replace("rgba(0,0,0,0%)", "rgb(0,0,0,0%)")
        .replace("rgba(255,255,255,25%)", "rgb(255,255,255,25%)");

    previousHandler = qInstallMessageHandler(keepStyleMessages);
    const QImage before = scrollBarUnder(earlier);
    qInstallMessageHandler(previousHandler);
    QCOMPARE(now, before);
#endif

    // And what they look like: the handle white at a quarter over the dialog, the page area below it black
    // at a tenth, with the transparent groove letting the dialog through.
    const QColor dialogBackground("#202123");
    const auto over = [&dialogBackground](const QColor& colour) {
        QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(dialogBackground);
        QPainter(&canvas).fillRect(0, 0, 1, 1, colour);
        return canvas.pixelColor(0, 0).rgb();
    };
    QCOMPARE(now.pixelColor(23, 15).rgb(), over(QColor(255, 255, 255, 64)));
    QCOMPARE(now.pixelColor(23, 180).rgb(), over(QColor(0, 0, 0, 26)));
}

QTEST_MAIN(tst_KxStyleSheet)
#include "tst_kxstylesheet.moc"
