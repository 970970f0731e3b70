#include "devhostwindow.h"
#include "devsession.h"
#include "kxlog2.h"
#include "pluginhost.h"
#include "screenshotter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

#include <cstdio>
#include <cstring>

namespace {

constexpr int screenshotTimeoutMs = 20000;

int fail(const QString& message) {
    std::fprintf(stderr, "livetool-devhost: %s\n", message.toLocal8Bit().constData());
    return 1;
}

bool wantsScreenshot(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when the application object is made, so this cannot wait for the parser.
    if (wantsScreenshot(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("livetool-devhost"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development host for the paid-message plugin, with a sandbox server and live room."));
    parser.addHelpOption();
    const QCommandLineOption moduleOption(QStringLiteral("module"),
                                          QStringLiteral("The plugin module to load."),
                                          QStringLiteral("PATH"), DevSession::defaultModulePath());
    const QCommandLineOption serverOption(QStringLiteral("server"),
                                          QStringLiteral("Use this server instead of the sandbox."),
                                          QStringLiteral("URL"));
    const QCommandLineOption userOption(QStringLiteral("user-id"), QStringLiteral("The streamer's user id."),
                                        QStringLiteral("ID"), QStringLiteral("815"));
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("The sandbox's port on 127.0.0.1 (default: a free one)."),
        QStringLiteral("PORT"));
    const QCommandLineOption shotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Open the plugin's window, save a picture of it over the host window, and exit."),
        QStringLiteral("FILE.png"));
    parser.addOptions({moduleOption, serverOption, userOption, portOption, shotOption});
    parser.process(app);

    DevSession::Options options;
    options.modulePath = parser.value(moduleOption);
    bool ok = false;
    options.userId = parser.value(userOption).toInt(&ok);
    if (!ok || options.userId <= 0)
        return fail(QStringLiteral("--user-id needs a positive whole number"));
    if (parser.isSet(portOption)) {
        const int port = parser.value(portOption).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--port needs a number from 1 to 65535"));
        options.port = static_cast<quint16>(port);
    }
    if (parser.isSet(serverOption)) {
        const QUrl url(parser.value(serverOption), QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty())
            return fail(QStringLiteral("--server needs an http or https address"));
        options.serverUrl = parser.value(serverOption);
    }

    const QString logPath = QDir::temp().filePath(QStringLiteral("livetool-devhost.log"));
    kx::setLogFile(logPath.toStdString());
    std::fprintf(stderr, "livetool-devhost: logging to %s\n",
                 QDir::toNativeSeparators(logPath).toLocal8Bit().constData());

    DevSession session;
    QString error;
    if (!session.start(options, &error))
        return fail(error);

    DevHostWindow window(&session);
    window.show();

    if (!parser.isSet(shotOption))
        return app.exec();

    int exitCode = 1;
    Screenshotter shooter(&session, &window, parser.value(shotOption));
    QObject::connect(&shooter, &Screenshotter::sglFinished, &app, [&exitCode](bool shot, const QString& why) {
        if (!shot)
            fail(QStringLiteral("screenshot failed: %1").arg(why));
        exitCode = shot ? 0 : 1;
        QCoreApplication::quit();
    });
    if (!session.pluginHost()->showWindow())
        return fail(QStringLiteral("the plugin did not open its window"));
    shooter.start(screenshotTimeoutMs);
    app.exec();
    return exitCode;
}
