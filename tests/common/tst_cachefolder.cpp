#include "cachefolder.h"
#include "plantedfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permission bits of the entry itself (a link is not followed); -1 when there is none.
int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class tst_CacheFolder : public QObject {
    Q_OBJECT

private slots:
    void prepareAcceptsOnlyAPrivateFolderOfOurOwn_data();
    void prepareAcceptsOnlyAPrivateFolderOfOurOwn();
};

// What can sit at the folder's name in a temporary location others share, named with the trailing "/" the
// module uses (which would make a plain stat follow a link). Accepted folders keep their mode; a new one is
// private from the start. The link's target is a private folder of ours, so only being a link can refuse it.
void tst_CacheFolder::prepareAcceptsOnlyAPrivateFolderOfOurOwn_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("mode"); // of the folder afterwards; -1 where it is no folder

    QTest::addRow("missing: made for the owner only") << "nothing" << true << 0700;
    QTest::addRow("ours, private") << "folder 0700" << true << 0700;
    QTest::addRow("ours, readable by all") << "folder 0755" << true << 0755;
    QTest::addRow("writable by the group") << "folder 0770" << false << 0770;
    QTest::addRow("writable by others") << "folder 0702" << false << 0702;
    QTest::addRow("writable by all") << "folder 0777" << false << 0777;
    QTest::addRow("writable by all, sticky like /tmp") << "folder 1777" << false << 01777;
    QTest::addRow("another user's") << "foreign folder" << false << 0700;
    QTest::addRow("a link to a private folder of ours") << "link" << false << -1;
    QTest::addRow("a link to nowhere") << "dangling link" << false << -1;
    QTest::addRow("a file") << "file" << false << -1;
    QTest::addRow("its parent missing") << "no parent" << false << -1;
}

void tst_CacheFolder::prepareAcceptsOnlyAPrivateFolderOfOurOwn() {
    QFETCH(QString, planted);
    QFETCH(bool, accepted);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QString path = temp.path() + QStringLiteral("/ZentrinTool");
    const QString target = temp.path() + QStringLiteral("/elsewhere");
    const QByteArray name = QFile::encodeName(path);

    if (planted.startsWith(QLatin1String("folder "))) {
        QVERIFY(PlantedFolder::make(path, planted.mid(7).toInt(nullptr, 8)));
    } else if (planted == QLatin1String("foreign folder")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(PlantedFolder::make(path, 0700));
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
    } else if (planted == QLatin1String("link")) {
        QVERIFY(PlantedFolder::make(target, 0700));
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
    } else if (planted == QLatin1String("dangling link")) {
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
    } else if (planted == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("picture");
    } else if (planted == QLatin1String("no parent")) {
        path = temp.path() + QStringLiteral("/missing/ZentrinTool");
    }

    QString reason;
    QCOMPARE(CacheFolder::prepare(path + QLatin1Char('/'), &reason), accepted);

    QCOMPARE(reason.isEmpty(), accepted);
    if (planted.endsWith(QLatin1String("link"))) {
        // Refused as a link, nothing done through it: the target is as it was, or still missing.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(modeOf(target), planted == QLatin1String("link") ? 0700 : -1);
        QVERIFY(PlantedFolder::entries(target).isEmpty());
    } else if (planted == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("picture"));
    } else {
        QTEST(modeOf(path), "mode");
    }
}

QTEST_GUILESS_MAIN(tst_CacheFolder)
#include "tst_cachefolder.moc"
