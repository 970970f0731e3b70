#include "avatarfolder.h"
#include "plantedfolder.h"
#include "privatetempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

namespace {

// The tool's data folder is read once a process: the private temporary folder is the temporary location
// before anything asks for it.
PrivateTempDir privateTemp;

// Empties the temporary folder between rows; a link goes as a link, never through it.
void clearFolder(const QString& root) {
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
        else
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

bool plantLink(const QString& at, const QString& target) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

} // namespace

// The folder rule the module and the development host share, asked directly: what it chose and why, which
// the module logs and the host only reads. Unlike the module's warnings, the choice itself is made afresh at
// every call, so the rows share a process.
class tst_AvatarFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void tempDataDirIsTheToolsFolderUnderTheTemporaryLocation();
    void refusedSharedFolderFallsBackToTheUsersOwn_data();
    void refusedSharedFolderFallsBackToTheUsersOwn();

private:
    QString root() const { return QDir(privateTemp.path()).absolutePath(); }
};

void tst_AvatarFolder::init() {
    clearFolder(root());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root() + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root() + QStringLiteral("/runtime")));
    QVERIFY(PlantedFolder::make(root() + QStringLiteral("/runtime"), 0700));
    QVERIFY(PlantedFolder::make(root() + QStringLiteral("/elsewhere"), 0700));
}

void tst_AvatarFolder::tempDataDirIsTheToolsFolderUnderTheTemporaryLocation() {
    QCOMPARE(AvatarFolder::tempDataDir(), root() + QStringLiteral("/ZentrinTool/"));
}

// Nothing planted (the shared folder is made and taken); each shared level made unsafe in the ways the
// module's own test plants (open to all, a link), sending pictures to the cache folder; the cache refused as
// well (the runtime folder); and every folder refused, where the rule still names the shared folder.
void tst_AvatarFolder::refusedSharedFolderFallsBackToTheUsersOwn_data() {
    QTest::addColumn<QString>("planted"); // below the temporary location, with how
    QTest::addColumn<QString>("own");     // "shared", "cache", "runtime" or "none"
    QTest::addColumn<QString>("refused"); // below the temporary location; empty when nothing was
    QTest::addColumn<QString>("reason");

    QTest::addRow("nothing planted") << ""
                                     << "shared"
                                     << ""
                                     << "";
    QTest::addRow("ZentrinTool open to all") << "ZentrinTool open"
                                             << "cache"
                                             << "ZentrinTool/"
                                             << "others may write into it";
    QTest::addRow("lotterData a link") << "ZentrinTool/lotterData link"
                                       << "cache"
                                       << "ZentrinTool/lotterData/"
                                       << "it is a link";
    QTest::addRow("the cache's folder refused too") << "ZentrinTool link"
                                                    << "runtime"
                                                    << "ZentrinTool/"
                                                    << "it is a link";
    QTest::addRow("every folder refused") << "ZentrinTool link"
                                          << "none"
                                          << "ZentrinTool/"
                                          << "it is a link";
}

void tst_AvatarFolder::refusedSharedFolderFallsBackToTheUsersOwn() {
    QFETCH(QString, planted);
    QFETCH(QString, own);
    QFETCH(QString, refused);
    QFETCH(QString, reason);
    const QString elsewhere = root() + QStringLiteral("/elsewhere");
    const QString folder = root() + QLatin1Char('/') + planted.section(QLatin1Char(' '), 0, 0);
    if (planted.endsWith(QLatin1String(" open")))
        QVERIFY(PlantedFolder::make(folder, 0777));
    if (planted.endsWith(QLatin1String(" link"))) {
        if (folder.endsWith(QLatin1String("lotterData")))
            QVERIFY(PlantedFolder::make(root() + QStringLiteral("/ZentrinTool"), 0700));
        QVERIFY(plantLink(folder, elsewhere));
    }
    if (own == QLatin1String("runtime") || own == QLatin1String("none")) {
        QVERIFY(PlantedFolder::make(root() + QStringLiteral("/cache"), 0700));
        QVERIFY(plantLink(root() + QStringLiteral("/cache/ZentrinTool"), elsewhere));
    }
    if (own == QLatin1String("none"))
        QVERIFY(plantLink(root() + QStringLiteral("/runtime/ZentrinTool"), elsewhere));

    const AvatarFolder::Choice choice = AvatarFolder::choose();

    const QString shared = root() + QStringLiteral("/ZentrinTool/lotterData/");
    const QString expected =
        own == QLatin1String("shared") || own == QLatin1String("none")
            ? shared
            : root() + QLatin1Char('/') + own + QStringLiteral("/ZentrinTool/lotterData/");
    QCOMPARE(choice.dir, expected);
    QCOMPARE(choice.usable, own != QLatin1String("none"));
    const AvatarFolder::Fallback fallback = own == QLatin1String("shared") ? AvatarFolder::Fallback::None
                                            : own == QLatin1String("none")
                                                ? AvatarFolder::Fallback::NoFolder
                                                : AvatarFolder::Fallback::OwnFolder;
    QCOMPARE(choice.fallback, fallback);
    QCOMPARE(choice.refused, refused.isEmpty() ? QString() : root() + QLatin1Char('/') + refused);
    QCOMPARE(choice.reason, reason);
    if (choice.usable)
        QVERIFY(QFileInfo(choice.dir).isDir() && !QFileInfo(choice.dir).isSymLink());
    // Nothing is made through a refused link.
    QVERIFY(PlantedFolder::entries(elsewhere).isEmpty());
}

QTEST_GUILESS_MAIN(tst_AvatarFolder)
#include "tst_avatarfolder.moc"
