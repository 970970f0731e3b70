#include "loopbackserver.h"
#include "privateenvironment.h"
#include "privatetempdir.h"
#include "sandboxserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString token = QStringLiteral("streamer-token-for-cli-tests");

struct Run {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A folder or file as another user (or the developer by hand) may have left it, with this mode and owner.
bool plantFolder(const QString& path, mode_t mode, uid_t owner) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0 &&
           (owner == ::geteuid() || ::chown(name.constData(), owner, owner) == 0);
}

bool plantFile(const QString& path, uid_t owner) {
    const QByteArray name = QFile::encodeName(path);
    return writeFile(path, "theirs\n") && ::chmod(name.constData(), 0666) == 0 &&
           ::chown(name.constData(), owner, owner) == 0;
}

constexpr uid_t anotherUser = 65534;

} // namespace

// The development host's command line, run as a person runs it: the built binary, with no display unless
// it is asked for a picture.
class tst_DevHostCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandLineWorksWithoutDisplay_data();
    void commandLineWorksWithoutDisplay();
    void helpShowsEveryOptionsDefault();
    void screenshotAgainstARefusingServerEndsWithTheReason_data();
    void screenshotAgainstARefusingServerEndsWithTheReason();
    void theLogNeverGoesWhereSomeoneElseLeadsIt_data();
    void theLogNeverGoesWhereSomeoneElseLeadsIt();

private:
    Run run(const QStringList& arguments, const QString& tempFolder = QString());
    // Leaves the planted kind at the host's log folder or file under temp; victim is a file of the user's.
    bool plant(const QString& planted, const QString& temp, const QString& victim);
    bool switchOff();

    PrivateTempDir dir;
    SandboxServer* server = nullptr;
};

void tst_DevHostCli::initTestCase() {
    server = new SandboxServer(this);
    server->setStreamer(815, token);
    QVERIFY(server->start());
}

void tst_DevHostCli::cleanupTestCase() {
    delete server;
}

Run tst_DevHostCli::run(const QStringList& arguments, const QString& tempFolder) {
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KXLOG2_FILE"})
        environment.remove(QString::fromLatin1(name));
    PrivateEnvironment::clearNetroveOverrides(environment);
    environment.insert(QStringLiteral("TMPDIR"), tempFolder.isEmpty() ? dir.path() : tempFolder);
    host.setProcessEnvironment(environment);
    host.setWorkingDirectory(dir.path());
    QSignalSpy finished(&host, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    host.start(QStringLiteral(DEVHOST_EXECUTABLE), arguments);
    Run result;
    // In the event loop, so that a server of the test's own can answer meanwhile.
    if (!finished.wait(60000))
        return result;
    result.status = host.exitStatus();
    result.exitCode = host.exitCode();
    result.out = QString::fromLocal8Bit(host.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(host.readAllStandardError());
    return result;
}

bool tst_DevHostCli::switchOff() {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server->baseUrl() + "/quenzo/gappserv/paidMessage/setSwitch"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = network.post(request, QByteArray(R"({"switch":0})"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const bool answered = finished.wait(15000);
    reply->deleteLater();
    return answered && !server->switchOn();
}

void tst_DevHostCli::commandLineWorksWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    // Help, each kind of mistake, and a plain start where there is no display to start on: each ends
    // with its own message (on standard output for the help, standard error otherwise), never an abort.
    QTest::addRow("help") << QStringList{"--help"} << 0 << "Usage: livetool-devhost [options]";
    QTest::addRow("short help") << QStringList{"-h"} << 0 << "--screenshot FILE.png";
    QTest::addRow("unknown option") << QStringList{"--bogus"} << 1 << "Unknown option 'bogus'";
    QTest::addRow("option without its value") << QStringList{"--port"} << 1 << "Missing value after '--port'";
    QTest::addRow("port out of range") << QStringList{"--port", "70000"} << 1 << "--port needs a number";
    QTest::addRow("user id not a number") << QStringList{"--user-id", "abc"} << 1 << "--user-id needs";
    QTest::addRow("server not http") << QStringList{"--server", "ftp://host"} << 1 << "--server needs";
    QTest::addRow("stray argument") << QStringList{"extra"} << 1 << "unexpected argument 'extra'";
    QTest::addRow("no display and no picture asked for") << QStringList{} << 1 << "--screenshot FILE.png";
}

void tst_DevHostCli::commandLineWorksWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    const Run result = run(arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    const QString& channel = exitCode == 0 ? result.out : result.err;
    QVERIFY2(channel.contains(says), qPrintable(result.out + result.err));
}

void tst_DevHostCli::helpShowsEveryOptionsDefault() {
    const Run result = run({"--help"});
    QCOMPARE(result.exitCode, 0);
    // One line per option: names, value, description.
    QStringList optionLines = result.out.split(QLatin1Char('\n')).filter(QRegularExpression("^  -"));
    QCOMPARE(optionLines.size(), 6);
    for (const QString& line : qAsConst(optionLines)) {
        if (!line.contains(QLatin1String("--help")))
            QVERIFY2(line.contains(QLatin1String("(default: ")), qPrintable(line));
    }
    QVERIFY(optionLines.filter("--module").first().contains(QStringLiteral("(default: " MODULE_FILE ")")));
    QVERIFY(optionLines.filter("--user-id").first().contains(QStringLiteral("(default: 815)")));
}

void tst_DevHostCli::screenshotAgainstARefusingServerEndsWithTheReason_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("says");

    // Each way the plugin's opening can end without a list: no server, a server that answers with an
    // error, one that refuses the room, one with the feature switched off.
    QTest::addRow("nothing listens") << "closed port"
                                     << "failed: connection refused";
    QTest::addRow("HTTP 500") << "failing"
                              << "failed: HTTP 500";
    QTest::addRow("room unknown") << "other user"
                                  << "refused the plugin's configuration request (code 404)";
    QTest::addRow("switch off") << "switch off"
                                << "switch off";
    QTest::addRow("answer not JSON") << "not json"
                                     << "is not a JSON object";
}

void tst_DevHostCli::screenshotAgainstARefusingServerEndsWithTheReason() {
    QFETCH(QString, trouble);
    QFETCH(QString, says);

    QString url = server->baseUrl();
    QString userId = QStringLiteral("815");
    std::unique_ptr<LoopbackServer> notJson;
    if (trouble == QLatin1String("not json")) {
        // A server that answers every request with 200 and a text that is no JSON.
        notJson = std::make_unique<LoopbackServer>([](httplib::Server& http, LoopbackServer&) {
            http.Post(".*", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("<html></html>", "text/html");
            });
        });
        url = notJson->url(QString());
    } else if (trouble == QLatin1String("closed port")) {
        // A port that was free a moment ago.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    } else if (trouble == QLatin1String("failing")) {
        server->setFailing(true);
    } else if (trouble == QLatin1String("other user")) {
        userId = QStringLiteral("999");
    } else {
        QVERIFY(switchOff());
    }

    const QString picture = dir.filePath(QStringLiteral("refused.png"));
    const Run result = run({"--server", url, "--user-id", userId, "--screenshot", picture});
    server->resetRoom();
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    // Said at once, not after the wait for the list has run out.
    QVERIFY2(!result.err.contains(QLatin1String("within")), qPrintable(result.err));
    QVERIFY(!QFile::exists(picture));
}

void tst_DevHostCli::theLogNeverGoesWhereSomeoneElseLeadsIt_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("toFile");

    // What another local user can leave in the shared temporary folder at the log folder's name or, in a
    // folder of the developer's, at the log's: links to a file of the developer's (a shell start-up file),
    // a FIFO that would hold the host, files and folders of their own. Each is refused and the host still
    // starts; a folder of the developer's that others may enter is closed to them and used.
    QTest::addRow("nothing") << "nothing" << true;
    QTest::addRow("folder: a link to a folder of the developer's") << "folder link" << false;
    QTest::addRow("folder: a file") << "folder file" << false;
    QTest::addRow("folder: a FIFO") << "folder fifo" << false;
    QTest::addRow("folder: another user's") << "folder of another user" << false;
    QTest::addRow("folder: the developer's, open to all") << "folder open to all" << true;
    QTest::addRow("log: a link to a file of the developer's") << "log link" << false;
    QTest::addRow("log: a FIFO") << "log fifo" << false;
    QTest::addRow("log: a hard link to a file of the developer's") << "log hard link" << false;
    QTest::addRow("log: another user's file") << "log of another user" << false;
}

bool tst_DevHostCli::plant(const QString& planted, const QString& temp, const QString& victim) {
    const QString folder = QStringLiteral("%1/livetool-devhost-%2").arg(temp).arg(::geteuid());
    const QString log = folder + QStringLiteral("/livetool-devhost.log");
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray logName = QFile::encodeName(log);
    if (planted == QLatin1String("folder link"))
        return QDir().mkdir(temp + QStringLiteral("/elsewhere")) &&
               QFile::link(temp + QStringLiteral("/elsewhere"), folder);
    if (planted == QLatin1String("folder file"))
        return writeFile(folder, "theirs\n");
    if (planted == QLatin1String("folder fifo"))
        return ::mkfifo(folderName.constData(), 0666) == 0;
    if (planted == QLatin1String("folder of another user"))
        return plantFolder(folder, 0777, anotherUser);
    if (planted == QLatin1String("folder open to all"))
        return plantFolder(folder, 0777, ::geteuid());
    if (!planted.startsWith(QLatin1String("log")))
        return true;
    if (!plantFolder(folder, 0700, ::geteuid()))
        return false;
    if (planted == QLatin1String("log link"))
        return QFile::link(victim, log);
    if (planted == QLatin1String("log fifo"))
        return ::mkfifo(logName.constData(), 0666) == 0;
    if (planted == QLatin1String("log hard link"))
        return ::link(QFile::encodeName(victim).constData(), logName.constData()) == 0;
    return plantFile(log, anotherUser);
}

void tst_DevHostCli::theLogNeverGoesWhereSomeoneElseLeadsIt() {
    QFETCH(QString, planted);
    QFETCH(bool, toFile);
    if (planted.endsWith(QLatin1String("another user")) && ::geteuid() != 0)
        QSKIP("only root can make a file or folder that belongs to another user");
    QTemporaryDir temp(dir.filePath(QStringLiteral("planted-XXXXXX")));
    QVERIFY(temp.isValid());
    const QString victim = temp.filePath(QStringLiteral("profile"));
    QVERIFY(writeFile(victim, "echo hello\n"));
    QVERIFY(plant(planted, temp.path(), victim));

    const QString picture = temp.filePath(QStringLiteral("shot.png"));
    const Run result = run({"--server", server->baseUrl(), "--screenshot", picture}, temp.path());
    QCOMPARE(result.status, QProcess::NormalExit);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(QFile::exists(picture));
    QCOMPARE(fileBytes(victim), QByteArray("echo hello\n"));

    const QString folder = temp.filePath(QStringLiteral("livetool-devhost-%1").arg(::geteuid()));
    const QString log = folder + QStringLiteral("/livetool-devhost.log");
    if (toFile) {
        QVERIFY2(result.err.contains(QStringLiteral("logging to ") + log), qPrintable(result.err));
        QVERIFY(fileBytes(log).contains("function call: "));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(log), mode_t(0600));
        return;
    }
    QVERIFY2(result.err.contains(QLatin1String("not logging to a file")), qPrintable(result.err));
    // The records still reach the developer, on standard error.
    QVERIFY2(result.err.contains(QLatin1String("function call: ")), qPrintable(result.err));
    QVERIFY(QDir(temp.filePath(QStringLiteral("elsewhere"))).isEmpty());
    if (planted.endsWith(QLatin1String("another user")) || planted == QLatin1String("folder file"))
        QVERIFY(
            !fileBytes(planted.startsWith(QLatin1String("log")) ? log : folder).contains("function call"));
}

QTEST_GUILESS_MAIN(tst_DevHostCli)
#include "tst_devhostcli.moc"
