/*
 * Exports the coin note list through the window's own button and compares the written file byte
 * for byte. Each row goes the same way: a chooser with a fixed answer is installed, the manager's
 * window opens and gets a list of three entries, the button is clicked, and the toast and the
 * folder are checked. The rows differ only in the path the chooser returns, which makes the export
 * succeed, be cancelled or fail. The chooser has to be in place before the click, because the
 * click is what asks it.
 */
#include "coinnotedlg.h"
#include "coinnotemgr.h"
#include "exportpathchooser.h"
#include "listexport.h"
#include "managertestfixture.h"
#include "namedpart.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the file dialog at once with a path of the test's, and remembers what it was offered.
class FixedChooser : public ExportPathChooser {
public:
    explicit FixedChooser(QString path)
        : path(std::move(path)) {
        // Installed for as long as this object lives; the destructor puts nullptr back, so no
        // pointer to a destroyed chooser stays behind.
        ExportPathChooser::install(this);
    }
    ~FixedChooser() override { ExportPathChooser::install(nullptr); }
    // A copy's destructor would uninstall the chooser while the first one is still in use.
    FixedChooser(const FixedChooser&) = delete;
    FixedChooser& operator=(const FixedChooser&) = delete;

    QString choose(QWidget* parent, const QString& suggestedPath) override {
        ++asked;
        offeredParent = parent;
        suggested = suggestedPath;
        return path;
    }

    QString path;
    int asked = 0;
    QWidget* offeredParent = nullptr;
    QString suggested;
};

QString listAnswer(const QJsonArray& entries) {
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}})
            .toJson(QJsonDocument::Compact));
}

QJsonObject entry(const QString& id, const QString& name, int userId, int coins, const QString& msg) {
    return QJsonObject{{QStringLiteral("msg_id"), id},
                       {QStringLiteral("user_name"), name},
                       {QStringLiteral("user_id"), userId},
                       {QStringLiteral("coins"), coins},
                       {QStringLiteral("msg"), msg}};
}

// A file that cannot be opened reads as empty, which never equals the expected bytes, as those
// start with a byte order mark.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ListExport : public QObject {
    Q_OBJECT

private slots:
    void exportWritesTheShownListAndSaysHowItWent_data();
    void exportWritesTheShownListAndSaysHowItWent();
};

void tst_ListExport::exportWritesTheShownListAndSaysHowItWent_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("toast");

    QTest::addRow("a file in a folder") << "list.csv" << true << "已导出 3 条留言";
    QTest::addRow("the streamer cancels") << "" << false << "";
    // Only the start of the failure toast is given, since the test compares beginnings and leaves
    // the reason after it open.
    QTest::addRow("a folder that is not there") << "missing/list.csv" << false << "导出失败：";
}

// The button in the header, as the streamer has it: the window's list goes out in the order shown, whole,
// in the background; the toast tells the count or the failure; a cancelled choice does nothing.
void tst_ListExport::exportWritesTheShownListAndSaysHowItWent() {
    QFETCH(QString, target);
    QFETCH(bool, written);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FixedChooser chooser(target.isEmpty() ? QString() : dir.filePath(target));
    ManagerFixture f;
    // The tip is shared, so one left showing by the row before is hidden first.
    if (KxToolTip* tip = sharedToolTip())
        tip->hide();
    f.mgr->showDialog();
    f.answerLast(configPath, 0, QStringLiteral(R"({"code":0,"body":{"switch":1}})"));
    const QString longText = QString(500, QLatin1Char('y'));
    // The ids come as m-2, m-1, m-3, so an export sorted by id, name or coins would differ from
    // the expected file.
    f.answerLast(listPath, 0,
                 listAnswer({entry("m-2", "=Bob", 12, 30, "second, later"), entry("m-1", "Ann", 11, 5, "hi"),
                             entry("m-3", "Cy", 13, 7, longText)}));
    QCOMPARE(f.listWidget()->count(), 3);

    auto* button = namedPart<QAbstractButton>(f.dialog(), "btnExport");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("导出"));
    button->click();
    QCOMPARE(chooser.asked, 1);
    QCOMPARE(chooser.offeredParent, static_cast<QWidget*>(f.dialog()));
    QVERIFY(chooser.suggested.endsWith(QLatin1String(".csv")));

    // The file is written in the background, so the toast is waited for before the folder or file
    // is looked at.
    if (!toast.isEmpty())
        QTRY_VERIFY2(toastText().startsWith(toast), qPrintable(toastText()));
    const QString path = dir.filePath(target);
    if (!written) {
        QCoreApplication::processEvents();
        QVERIFY(toast.isEmpty() || toastText().startsWith(toast));
        // Hidden files are listed too, so a partial file left under a dotted name would also fail
        // the row.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        return;
    }
    // The server's order, the message whole (the row shows 400 characters of it), the name's formula sign
    // disarmed.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
                                QString::fromUtf8("昵称,用户ID,金币,留言\r\n").toUtf8() +
                                "\"'=Bob\",12,30,\"second, later\"\r\n\"Ann\",11,5,\"hi\"\r\n\"Cy\",13,7,\"" +
                                longText.toUtf8() + "\"\r\n";
    // Bytes are compared, not text: the mark in front, CRLF after each line including the last,
    // quoted texts and bare numbers all count.
    QCOMPARE(readAll(path), expected);
}

QTEST_MAIN(tst_ListExport)
#include "tst_listexport.moc"
