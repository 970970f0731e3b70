#include "coinnotedlg.h"
#include "coinnotemgr.h"
#include "fakenetrove.h"
#include "kxlog2.h"
#include "kxroundimglabel.h"
#include "logcapture.h"
#include "plantedfolder.h"
#include "privatetempdir.h"

#include "coinnotelist.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set in the copy of this program that runs one row: there the folders are still undecided.
const char* const rowProcessVariable = "COINNOTE_AVATAR_FOLDER_ROW";

// Two payers, each with a picture address.
QString listReply() {
    QJsonArray entries;
    for (int id : {815, 9})
        entries.append(
            QJsonObject{{QStringLiteral("msg_id"), QString::number(id)},
                        {QStringLiteral("user_id"), id},
                        {QStringLiteral("user_img"), QStringLiteral("http://img.example/%1.png").arg(id)},
                        {QStringLiteral("msg"), QStringLiteral("hi")}});
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}}).toJson());
}

} // namespace

// A refused folder is said once a process, so each refused folder is tried in a process of its own: the test
// runs every row again in a fresh copy of this program, which plants the folder before anything asks for it.
class tst_AvatarFolders : public QObject {
    Q_OBJECT

private slots:
    void plantedSharedFolderSendsPicturesToTheUsersOwn_data();
    void plantedSharedFolderSendsPicturesToTheUsersOwn();

private:
    void runRowInAFreshProcess();

    // The module takes its folders from the temporary location; nothing has asked for it yet.
    PrivateTempDir temp;
};

// Either shared folder, made unsafe in each way another user could arrange in a shared temporary location:
// open for anyone to write, a link to somewhere else, or owned by someone else. The pictures then go to a
// folder under the user's cache folder, or, where that is refused too, under the runtime folder; only when
// every one is refused are there no pictures.
void tst_AvatarFolders::plantedSharedFolderSendsPicturesToTheUsersOwn_data() {
    QTest::addColumn<QString>("folder"); // below the temporary location
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("own"); // where the pictures go: "cache", "runtime" or "none"

    QTest::addRow("ZentrinTool open to all") << "ZentrinTool"
                                             << "open"
                                             << "cache";
    QTest::addRow("ZentrinTool a link") << "ZentrinTool"
                                        << "link"
                                        << "cache";
    QTest::addRow("ZentrinTool another user's") << "ZentrinTool"
                                                << "foreign"
                                                << "cache";
    QTest::addRow("lotterData open to all") << "ZentrinTool/lotterData"
                                            << "open"
                                            << "cache";
    QTest::addRow("lotterData a link") << "ZentrinTool/lotterData"
                                       << "link"
                                       << "cache";
    QTest::addRow("lotterData another user's") << "ZentrinTool/lotterData"
                                               << "foreign"
                                               << "cache";
    QTest::addRow("the cache's folder refused too") << "ZentrinTool"
                                                    << "link"
                                                    << "runtime";
    QTest::addRow("every folder refused") << "ZentrinTool"
                                          << "link"
                                          << "none";
}

void tst_AvatarFolders::plantedSharedFolderSendsPicturesToTheUsersOwn() {
    QFETCH(QString, folder);
    QFETCH(QString, planted);
    QFETCH(QString, own);
    if (planted == QLatin1String("foreign") && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user");
    if (!qEnvironmentVariableIsSet(rowProcessVariable)) {
        runRowInAFreshProcess();
        return;
    }

    const QString root = QDir(temp.path()).absolutePath();
    const QString tool = root + QStringLiteral("/ZentrinTool");
    const QString path = root + QLatin1Char('/') + folder;
    const QString elsewhere = root + QStringLiteral("/elsewhere");
    // The user's own folders, inside this run's: the cache folder is made by the module, the runtime folder
    // exists as a session's does.
    const QString cache = root + QStringLiteral("/cache");
    const QString runtime = root + QStringLiteral("/runtime");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QVERIFY(PlantedFolder::make(runtime, 0700));
    QVERIFY(PlantedFolder::make(elsewhere, 0700));
    const auto plantLink = [&elsewhere](const QString& at) {
        return ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(at).constData()) == 0;
    };
    if (path != tool)
        QVERIFY(PlantedFolder::make(tool, 0700));
    if (planted == QLatin1String("open")) {
        QVERIFY(PlantedFolder::make(path, 0777));
    } else if (planted == QLatin1String("link")) {
        QVERIFY(plantLink(path));
    } else {
        QVERIFY(PlantedFolder::make(path, 0700));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    if (own != QLatin1String("cache")) {
        QVERIFY(PlantedFolder::make(cache, 0700));
        QVERIFY(plantLink(cache + QStringLiteral("/ZentrinTool")));
    }
    if (own == QLatin1String("none"))
        QVERIFY(plantLink(runtime + QStringLiteral("/ZentrinTool")));

    auto log = std::make_unique<LogCapture>();
    FakeNetrove::instance().reset();
    FakeNetrove::instance().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
    QWidget window;
    CoinNoteMgr mgr(nullptr);
    mgr.initDialog(&window);
    auto* dialog = window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Two lists, as a refresh brings; the folder is reported once.
    for (int i = 0; i < 2; ++i) {
        mgr.getAllCoinNote();
        FakeNetrove::instance().completeRequest(i, 0, listReply());
    }
    const QStringList warnings = log->texts(kx::LoglevelWarning);
    log.reset();

    const QString ownFolder =
        own == QLatin1String("none")
            ? QString()
            : (own == QLatin1String("cache") ? cache : runtime) + QStringLiteral("/ZentrinTool/lotterData");
    const QString pictures = ownFolder.isEmpty() ? tool + QStringLiteral("/lotterData") : ownFolder;
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).contains(path), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(0).contains(ownFolder), qPrintable(warnings.at(0)));
    const QList<FakeNetrove::DownloadCall> downloads = FakeNetrove::instance().downloads();
    QCOMPARE(downloads.size(), ownFolder.isEmpty() ? 0 : 4);
    for (const FakeNetrove::DownloadCall& call : downloads)
        QVERIFY2(call.localPath.startsWith(ownFolder + QLatin1Char('/')), qPrintable(call.localPath));
    if (!ownFolder.isEmpty()) {
        // Made for the user alone, each level.
        QCOMPARE(QFileInfo(ownFolder).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(QFileInfo(ownFolder).isDir() && !QFileInfo(ownFolder).isSymLink());
    }
    // The rows are made, each pointing at its payer's file where the pictures go (or would go).
    auto* list = dialog->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
    QCOMPARE(list->count(), 2);
    QTRY_VERIFY(list->indexWidget(list->model()->index(1, 0)));
    for (int i = 0; i < 2; ++i) {
        auto* avatar = list->indexWidget(list->model()->index(i, 0))
                           ->findChild<KxRoundImgLabel*>(QStringLiteral("lbImg"));
        QVERIFY(avatar);
        QCOMPARE(avatar->imagePath(), pictures + QLatin1Char('/') + (i == 0 ? "815.png" : "9.png"));
    }
    // A refused folder is left as it was: nothing is made in it, nor through a link.
    const QString refused = planted == QLatin1String("link") ? elsewhere : path;
    QVERIFY2(PlantedFolder::entries(refused).isEmpty(),
             qPrintable(PlantedFolder::entries(refused).join(QLatin1Char(' '))));
}

void tst_AvatarFolders::runRowInAFreshProcess() {
    QProcess row;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(rowProcessVariable), QStringLiteral("1"));
    // The row's log records go to a file of its own, so that its output is only the test's.
    environment.insert(QStringLiteral("KXLOG2_FILE"), temp.filePath(QStringLiteral("row.log")));
    row.setProcessEnvironment(environment);
    row.setProcessChannelMode(QProcess::MergedChannels);
    const QString function = QStringLiteral("plantedSharedFolderSendsPicturesToTheUsersOwn");
    row.start(QCoreApplication::applicationFilePath(),
              {function + QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(row.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(row.readAll());
    // On failure, the row's own verdict; the whole output where there is none (a crash, a sanitizer report).
    QStringList verdict;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("FAIL!")) || line.trimmed().startsWith(QLatin1String("Loc:")))
            verdict.append(line);
    const QString message = verdict.isEmpty() ? output : verdict.join(QLatin1Char('\n'));
    QVERIFY2(row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0, qPrintable(message));
    // It must have run the row, not skipped it or found none.
    QVERIFY2(output.contains(QStringLiteral("PASS   : tst_AvatarFolders::%1(%2)")
                                 .arg(function, QString::fromUtf8(QTest::currentDataTag()))),
             qPrintable(output));
}

QTEST_MAIN(tst_AvatarFolders)
#include "tst_avatarfolders.moc"
