#include "managertestfixture.h"

#include <QtTest>

// The avatar cache through the manager: the folders made on first use, the payer's file, and a picture
// fetched only when its file needs it.
class tst_AvatarCache : public QObject {
    Q_OBJECT

private slots:
    // Must run first: the cache folders are made on the process's first use.
    void firstAvatarPathCreatesBothFolders();
    void init();
    void avatarPathIsNamedAfterThePayer_data();
    void avatarPathIsNamedAfterThePayer();
    void everyRecordDownloadsItsPictureIntoThePayersFile();
    void pictureIsFetchedOnlyWhenItsFileNeedsIt_data();
    void pictureIsFetchedOnlyWhenItsFileNeedsIt();
    void failedAddressIsAskedAgainOnlyAfterItsBackoff_data();
    void failedAddressIsAskedAgainOnlyAfterItsBackoff();
    void avatarFoldersRemovedWhileRunningAreMadeAgain_data();
    void avatarFoldersRemovedWhileRunningAreMadeAgain();
};

void tst_AvatarCache::init() {
    clearToast();
}

void tst_AvatarCache::firstAvatarPathCreatesBothFolders() {
    const QString root = QDir(privateTemp.path()).absolutePath();
    QVERIFY(!QFileInfo::exists(root + "/ZentrinTool"));

    ManagerFixture f(false);
    const QString path = f.mgr->avatarFilePath(815);

    QCOMPARE(path, root + "/ZentrinTool/lotterData/815.png");
    QVERIFY(QFileInfo(root + "/ZentrinTool").isDir());
    QVERIFY(QFileInfo(root + "/ZentrinTool/lotterData").isDir());
    // The temporary location may be shared with other users: both folders are the streamer's alone.
    QCOMPARE(modeOf(root + "/ZentrinTool"), 0700);
    QCOMPARE(modeOf(root + "/ZentrinTool/lotterData"), 0700);
    QCOMPARE(tempDataDir(), root + "/ZentrinTool/");
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(f.log.records().isEmpty());
}

// Decimal without grouping or padding, the sign kept: the id is the whole file name.
void tst_AvatarCache::avatarPathIsNamedAfterThePayer_data() {
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("fileName");

    QTest::addRow("815") << 815 << "815.png";
    QTest::addRow("zero") << 0 << "0.png";
    QTest::addRow("negative") << -7 << "-7.png";
    QTest::addRow("large, no grouping") << 2147483647 << "2147483647.png";
}

void tst_AvatarCache::avatarPathIsNamedAfterThePayer() {
    QFETCH(int, userId);
    QFETCH(QString, fileName);
    ManagerFixture f(false);

    QCOMPARE(f.mgr->avatarFilePath(userId), tempDataDir() + "lotterData/" + fileName);
}

void tst_AvatarCache::everyRecordDownloadsItsPictureIntoThePayersFile() {
    ManagerFixture f;
    f.mgr->getAllCoinNote();

    net().completeRequest(0, 0, readFixture(QStringLiteral("list_three_entries.json")));

    const QList<FakeNetrove::DownloadCall> downloads = net().downloads();
    QCOMPARE(downloads.size(), 3);
    const QString dir = tempDataDir() + "lotterData/";
    QCOMPARE(downloads.at(0).url, QStringLiteral("http://img.example/815.png"));
    QCOMPARE(downloads.at(0).localPath, dir + "815.png");
    // An empty address is still handed to the downloader; its failure shows only as a missing picture.
    QCOMPARE(downloads.at(1).url, QString());
    QCOMPARE(downloads.at(1).localPath, dir + "9.png");
    // Two records of one payer share the file and each starts its own download.
    QCOMPARE(downloads.at(2).url, QStringLiteral("http://img.example/815-new.png"));
    QCOMPARE(downloads.at(2).localPath, downloads.at(0).localPath);
    for (const FakeNetrove::DownloadCall& call : downloads) {
        QCOMPARE(call.retries, 1);
        QCOMPARE(call.timeoutMs, 6000);
        QCOMPARE(call.flags, 0);
    }

    // A download's end writes no record and asks for nothing; the rows stay.
    const int records = f.log.records().size();
    net().completeDownload(0, 0, QByteArrayLiteral("not really a png"));
    net().completeDownload(1, -1);
    QCOMPARE(f.log.records().size(), records);
    QCOMPARE(net().requests().size(), 1);
    QCOMPARE(f.listWidget()->count(), 3);
}

// A payer's picture was downloaded from its address into the payer's file (or that went wrong in some way);
// then the next list names the payer again. The picture is fetched again only when its file is missing, came
// from another address, is older than ten minutes, or was not written by this manager (an earlier run's).
void tst_AvatarCache::pictureIsFetchedOnlyWhenItsFileNeedsIt_data() {
    QTest::addColumn<QString>("before"); // what happened to the file after the first list
    QTest::addColumn<QString>("nextUrl");
    QTest::addColumn<bool>("fetched");

    const QString same = QStringLiteral("http://img.example/7.png");
    const QString other = QStringLiteral("http://img.example/7-new.png");
    QTest::addRow("written, recent, same address") << "written" << same << false;
    QTest::addRow("written, another address") << "written" << other << true;
    QTest::addRow("written 11 minutes ago") << "aged 11" << same << true;
    QTest::addRow("written 9 minutes ago") << "aged 9" << same << false;
    QTest::addRow("written, then removed") << "removed" << same << true;
    // A failed address waits for its back-off (see below); another address for the file does not.
    QTest::addRow("the download failed, same address") << "failed" << same << false;
    QTest::addRow("the download failed, another address") << "failed" << other << true;
    QTest::addRow("the download still out, the file missing") << "pending" << same << true;
}

void tst_AvatarCache::pictureIsFetchedOnlyWhenItsFileNeedsIt() {
    QFETCH(QString, before);
    QFETCH(QString, nextUrl);
    ManagerFixture f;
    const QString path = f.mgr->avatarFilePath(7);
    QFile::remove(path);
    const auto listWith = [](const QString& url) {
        const QJsonObject entry{{QStringLiteral("msg_id"), QStringLiteral("m")},
                                {QStringLiteral("user_id"), 7},
                                {QStringLiteral("user_img"), url}};
        const QJsonObject body{{QStringLiteral("message_list"), QJsonArray{entry}}};
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}}).toJson());
    };
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listWith(QStringLiteral("http://img.example/7.png")));
    QCOMPARE(net().downloads().size(), 1);
    if (before == QLatin1String("failed")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier run's picture");
        file.close();
        net().completeDownload(0, -4);
    } else if (before != QLatin1String("pending")) {
        net().completeDownload(0, 0, QByteArrayLiteral("picture"));
    }
    if (before.startsWith(QLatin1String("aged "))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const int minutes = before.mid(5).toInt();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutes),
                                 QFileDevice::FileModificationTime));
    } else if (before == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    }

    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listWith(nextUrl));

    QTEST(net().downloads().size() == 2, "fetched");
    if (net().downloads().size() == 2) {
        QCOMPARE(net().downloads().at(1).url, nextUrl);
        QCOMPARE(net().downloads().at(1).localPath, path);
    }
    // Either way the row shows the payer's file.
    QCOMPARE(f.listWidget()->count(), 1);
    QFile::remove(path);
}

namespace {

QString listOfPayers(const QStringList& urls) {
    QJsonArray entries;
    for (int i = 0; i < urls.size(); ++i)
        entries.append(QJsonObject{{QStringLiteral("msg_id"), QStringLiteral("m%1").arg(i)},
                                   {QStringLiteral("user_id"), 100 + i},
                                   {QStringLiteral("user_img"), urls.at(i)}});
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}}).toJson());
}

} // namespace

void tst_AvatarCache::failedAddressIsAskedAgainOnlyAfterItsBackoff_data() {
    // steps, separated by spaces: L a list naming the address (twice, for two payers who share it), F its
    // download fails (both callers hear of it), K it succeeds, +S S seconds pass. asks: the number of
    // download calls after each list. Lists come at least a second apart, as the manager paces them. The wait
    // is a minute, doubles after each failure and stops at ten.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("asks");
    const QString hanging = QStringLiteral("http://img.example/hangs.png");
    const auto row = [](const char* name, const QString& url, const char* steps, const char* asks) {
        QTest::addRow("%s", name) << url << QString::fromLatin1(steps) << QString::fromLatin1(asks);
    };
    row("not asked again within the minute", hanging, "L F +1 L +58 L", "2 2 2");
    row("asked again after the minute", hanging, "L F +60 L", "2 4");
    row("the wait doubles", hanging, "L F +60 L F +119 L +1 L", "2 4 4 6");
    row("the wait stops at ten minutes", hanging, "L F +60 L F +120 L F +240 L F +480 L F +600 L",
        "2 4 6 8 10 12");
    // After a success the next failure waits a minute again, not twice the last wait (R removes the
    // pictures, so that the list asks for them again).
    row("a success ends the wait", hanging, "L F +60 L K R +1 L F +60 L", "2 4 6 8");
    // Pictureless payers: their empty address fails at the library, once per wait and not once per list.
    row("an empty address", QString(), "L F +1 L +58 L +1 L", "2 2 2 4");
}

void tst_AvatarCache::failedAddressIsAskedAgainOnlyAfterItsBackoff() {
    QFETCH(QString, url);
    QFETCH(QString, steps);
    QFETCH(QString, asks);
    ManagerFixture f;
    QStringList asked;
    int done = 0;
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("L")) {
            f.mgr->getAllCoinNote();
            f.answerLast(listPath, 0, listOfPayers({url, url}));
            asked << QString::number(net().downloads().size());
        } else if (step == QLatin1String("R")) {
            QFile::remove(f.mgr->avatarFilePath(100));
            QFile::remove(f.mgr->avatarFilePath(101));
        } else if (step.startsWith(QLatin1Char('+'))) {
            f.clock.advance(1000 * step.mid(1).toLongLong());
        } else {
            // Each download call of the last list ends; the file is written only on success.
            for (; done < net().downloads().size(); ++done)
                net().completeDownload(done, step == QLatin1String("K") ? 0 : -4, "picture");
        }
    }
    QCOMPARE(asked.join(QLatin1Char(' ')), asks);
}

// A temporary-folder cleaner may remove either folder while the host runs: the next list makes it again,
// private, and its pictures go there as before.
void tst_AvatarCache::avatarFoldersRemovedWhileRunningAreMadeAgain_data() {
    QTest::addColumn<QString>("removed");

    QTest::addRow("the avatar folder") << "ZentrinTool/lotterData";
    QTest::addRow("the tool's folder") << "ZentrinTool";
}

void tst_AvatarCache::avatarFoldersRemovedWhileRunningAreMadeAgain() {
    QFETCH(QString, removed);
    ManagerFixture f;
    const QString root = QDir(privateTemp.path()).absolutePath();
    const QString dir = root + QStringLiteral("/ZentrinTool/lotterData");
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, readFixture(QStringLiteral("list_three_entries.json")));
    QVERIFY(QFileInfo(dir).isDir());

    QVERIFY(QDir(root + QLatin1Char('/') + removed).removeRecursively());
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, QStringLiteral(R"({"code":0,"body":{"message_list":[{"user_id":44}]}})"));

    QCOMPARE(modeOf(root + QStringLiteral("/ZentrinTool")), 0700);
    QCOMPARE(modeOf(dir), 0700);
    QCOMPARE(net().downloads().size(), 4);
    QCOMPARE(net().downloads().at(3).localPath, dir + QStringLiteral("/44.png"));
    QVERIFY(f.log.texts(kx::LoglevelWarning).isEmpty());
}

QTEST_MAIN(tst_AvatarCache)
#include "tst_avatarcache.moc"
