#include "plantedfolder.h"
#include "privatetempdir.h"
#include "screenshotter.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

// The module's folders are under the temporary location, read once a process: the private folder is the
// temporary location before anything asks for it.
PrivateTempDir privateTemp;

} // namespace

// The file --screenshot waits for is the one the plugin writes: with the shared folder refused the plugin's
// pictures go to the user's cache folder, and a path rebuilt from the temporary location would be waited for
// in vain until the time limit.
class tst_Screenshotter : public QObject {
    Q_OBJECT

private slots:
    void avatarFileFollowsThePluginsFolder_data();
    void avatarFileFollowsThePluginsFolder();
};

// The shared folder taken, then its picture folder refused in the two ways a user can arrange without being
// root (open to all, a link).
void tst_Screenshotter::avatarFileFollowsThePluginsFolder_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("expected"); // below the private temporary folder

    QTest::addRow("shared folder ours") << ""
                                        << "ZentrinTool/lotterData/7.png";
    QTest::addRow("shared folder open to all") << "open"
                                               << "cache/ZentrinTool/lotterData/7.png";
    QTest::addRow("shared folder a link") << "link"
                                          << "cache/ZentrinTool/lotterData/7.png";
}

void tst_Screenshotter::avatarFileFollowsThePluginsFolder() {
    QFETCH(QString, planted);
    QFETCH(QString, expected);
    const QString root = QDir(privateTemp.path()).absolutePath();
    const QString shared = root + QStringLiteral("/ZentrinTool/lotterData");
    // Each row on a bare temporary folder.
    QVERIFY(QDir(root + QStringLiteral("/ZentrinTool")).removeRecursively());
    QVERIFY(QDir(root + QStringLiteral("/elsewhere")).removeRecursively());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    QVERIFY(PlantedFolder::make(root + QStringLiteral("/ZentrinTool"), 0700));
    QVERIFY(PlantedFolder::make(root + QStringLiteral("/elsewhere"), 0700));
    if (planted == QLatin1String("open"))
        QVERIFY(PlantedFolder::make(shared, 0777));
    if (planted == QLatin1String("link"))
        QCOMPARE(::symlink(QFile::encodeName(root + QStringLiteral("/elsewhere")).constData(),
                           QFile::encodeName(shared).constData()),
                 0);

    QCOMPARE(Screenshotter::avatarCacheFile(7), root + QLatin1Char('/') + expected);
}

QTEST_GUILESS_MAIN(tst_Screenshotter)
#include "tst_screenshotter.moc"
