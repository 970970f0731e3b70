#include "coinnote.h"
#include "coinnotedlg.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "namedpart.h"

#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {

// Where a widget lies in the dialog; for a label, where its text lies.
QRect inDialog(const QWidget* dialog, const QWidget* w, const QRect& local) {
    return local.translated(w->mapTo(dialog, QPoint(0, 0)));
}

QRect textOf(const QWidget* dialog, const QLabel* label) {
    const QSize size = label->fontMetrics().boundingRect(label->text()).size();
    return inDialog(
        dialog, label,
        QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, label->contentsRect()));
}

} // namespace

class tst_CoinNoteDlgHeader : public QObject {
    Q_OBJECT

private slots:
    void exportAndSoundButtonsCoverNoTextNorTheSwitch_data();
    void exportAndSoundButtonsCoverNoTextNorTheSwitch();
};

void tst_CoinNoteDlgHeader::exportAndSoundButtonsCoverNoTextNorTheSwitch_data() {
    QTest::addColumn<QLocale>("language");
    // The source texts, and the English ones, which are longer.
    QTest::addRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China);
    QTest::addRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
}

// The two buttons sit in the header's top right: they cover none of the header's texts (the caption, the
// hint, the count line, the switch's unknown state); with their keyboard rings they touch neither the switch
// nor each other; the export button's text shows whole beside its icon.
void tst_CoinNoteDlgHeader::exportAndSoundButtonsCoverNoTextNorTheSwitch() {
    QFETCH(QLocale, language);
    const QLocale before;
    QLocale::setDefault(language);
    FakeNetrove::instance().reset();
    FakeNetrove::instance().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
    QWidget window;
    auto hub = std::make_shared<FakeLiveEventHub>();
    auto plugin = std::make_shared<CoinNote>();
    plugin->setEventHub(hub);
    QVERIFY(plugin->init(PluginInitParam{&window, {}, {}}));
    auto* dialog = window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dialog);
    // Every text the header may show at once: the unknown switch's words and a long count line.
    plugin->showWindow(QString());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* summary = namedPart<QLabel>(dialog, "lbSummary");
    summary->setText(summary->text().isEmpty() ? QStringLiteral("共 2,451 条 · 1,234,567 金币")
                                               : summary->text());
    summary->show();

    const int ring = 4; // the focus ring's gap and line
    auto* exportButton = namedPart<QPushButton>(dialog, "btnExport");
    auto* sound = namedPart<QPushButton>(dialog, "btnSound");
    auto* header = namedPart<QWidget>(dialog, "widget_2");
    QVERIFY(exportButton && sound && header);
    const QRect headerRect = inDialog(dialog, header, header->rect());
    const QList<QRect> buttons{
        inDialog(dialog, exportButton, exportButton->rect()).adjusted(-ring, -ring, ring, ring),
        inDialog(dialog, sound, sound->rect()).adjusted(-ring, -ring, ring, ring)};
    QVERIFY(!buttons.at(0).intersects(buttons.at(1)));
    auto* sw = namedPart<QPushButton>(dialog, "btnSwitch");
    for (const QRect& button : buttons) {
        QVERIFY(headerRect.contains(button.adjusted(ring, ring, -ring, -ring)));
        QVERIFY(!button.intersects(inDialog(dialog, sw, sw->rect())));
        const QRect bare = button.adjusted(ring, ring, -ring, -ring);
        for (const char* name : {"label", "label_2", "lbSummary", "lbSwitchState"}) {
            auto* label = namedPart<QLabel>(dialog, name);
            QVERIFY2(!label->isVisible() || !bare.intersects(textOf(dialog, label)), name);
        }
    }
    QVERIFY(namedPart<QLabel>(dialog, "lbSwitchState")->isVisible());
    QVERIFY(exportButton->fontMetrics().horizontalAdvance(exportButton->text()) + 14 <=
            exportButton->width());
    plugin->uninit();
    QLocale::setDefault(before);
}

QTEST_MAIN(tst_CoinNoteDlgHeader)
#include "tst_coinnotedlgheader.moc"
