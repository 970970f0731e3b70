#include "devhostlog.h"
#include "devhostwindow.h"
#include "devsession.h"
#include "pluginhost.h"
#include "screenshotter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int screenshotTimeoutMs = 20000;

const char* const displayHint = "run with --screenshot FILE.png to save a picture of the plugin's window "
                                "instead, e.g. make run ARGS=\"--screenshot /tmp/shot.png\"";

// Returns the exit code 1, so a caller in main can report a mistake and end with a single return
// statement.
int fail(const QString& message) {
    std::fprintf(stderr, "livetool-devhost: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Qt's own help text needs the application object, which needs a display: the help is written here.
QString helpText(const QCommandLineParser& parser, const QList<QCommandLineOption>& options) {
    QStringList left;
    int width = 0;
    for (const QCommandLineOption& option : options) {
        QStringList names;
        // One-letter names get one dash and longer ones two, so the help option reads "-h,
        // --help".
        for (const QString& name : option.names())
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString entry = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            entry += QLatin1Char(' ') + option.valueName();
        left.append(entry);
        width = qMax(width, entry.size());
    }
    QString text = QStringLiteral("Usage: livetool-devhost [options]\n%1\n\nOptions:\n")
                       .arg(parser.applicationDescription());
    // A negative field width pads on the right. The longest entry, "--screenshot FILE.png", has 21
    // characters, so "--port PORT" with its 11 gets 10 spaces and the descriptions line up.
    for (int i = 0; i < options.size(); ++i)
        text += QStringLiteral("  %1  %2\n").arg(left.at(i), -width).arg(options.at(i).description());
    return text;
}

// X11 and Wayland name their display in the environment; Windows and macOS always have their window system.
bool hasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

// A display that is named but cannot be reached makes Qt give up while the application object is made;
// instead of its abort, the host ends with the way out.
QtMessageHandler previousHandler = nullptr;
void explainPlatformFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\nlivetool-devhost: no display to show the window on; %s\n",
                 message.toLocal8Bit().constData(), displayHint);
    // Returning from a fatal message would let Qt abort. _Exit ends the process at once, without
    // running destructors or exit handlers while the application object is only half made.
    std::_Exit(1);
}

// The host's options, each with its help text and default.
struct HostOptions {
    QCommandLineOption module;
    QCommandLineOption server;
    QCommandLineOption user;
    QCommandLineOption port;
    QCommandLineOption shot;
    QCommandLineOption help;

    QList<QCommandLineOption> all() const { return {module, server, user, port, shot, help}; }
};

// The default module as the help names it. Its place beside the host is only known once the application
// object exists, which the help does not wait for; the session finds it then.
QString defaultModuleText() {
    const QString built = PluginHost::builtModulePath();
    return built.isEmpty()
               ? QStringLiteral("%1 from this host's folder").arg(PluginHost::relativeModulePath())
               : built;
}

HostOptions hostOptions() {
    return HostOptions{
        QCommandLineOption(
            QStringLiteral("module"),
            QStringLiteral("The plugin module to load (default: %1).").arg(defaultModuleText()),
            QStringLiteral("PATH")),
        QCommandLineOption(
            QStringLiteral("server"),
            QStringLiteral("Use this server instead of the sandbox (default: none; the sandbox runs)."),
            QStringLiteral("URL")),
        QCommandLineOption(QStringLiteral("user-id"),
                           QStringLiteral("The streamer's user id (default: 815)."), QStringLiteral("ID"),
                           QStringLiteral("815")),
        QCommandLineOption(QStringLiteral("port"),
                           QStringLiteral("The sandbox's port on 127.0.0.1 (default: a free one)."),
                           QStringLiteral("PORT")),
        QCommandLineOption(
            QStringLiteral("screenshot"),
            QStringLiteral(
                "Open the plugin's window offscreen, save a picture of it over the host window, and "
                "exit (default: none; the window shows on the display)."),
            QStringLiteral("FILE.png")),
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Show these options and exit.")),
    };
}

// The session's options as the command line gives them; false with the reason when one is not usable.
bool readSessionOptions(const QCommandLineParser& parser, const HostOptions& options,
                        DevSession::Options& sessionOptions, QString& error) {
    sessionOptions.modulePath = parser.value(options.module);
    bool ok = false;
    sessionOptions.userId = parser.value(options.user).toInt(&ok);
    if (!ok || sessionOptions.userId <= 0) {
        error = QStringLiteral("--user-id needs a positive whole number");
        return false;
    }
    if (parser.isSet(options.port)) {
        const int port = parser.value(options.port).toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            error = QStringLiteral("--port needs a number from 1 to 65535");
            return false;
        }
        sessionOptions.port = static_cast<quint16>(port);
    }
    if (parser.isSet(options.server)) {
        const QUrl url(parser.value(options.server), QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty()) {
            error = QStringLiteral("--server needs an http or https address");
            return false;
        }
        sessionOptions.serverUrl = parser.value(options.server);
    }
    return true;
}

// Offscreen for a screenshot unless the caller chose a platform; false with the reason when the window
// has no display to show on.
bool choosePlatform(bool screenshot, QString& error) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    if (screenshot) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    if (hasDisplay())
        return true;
    error = QStringLiteral("no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
                           "not set); %1")
                .arg(QLatin1String(displayHint));
    return false;
}

void startLog() {
    std::fprintf(stderr, "livetool-devhost: %s\n", DevHostLog::start().toLocal8Bit().constData());
}

// Opens the plugin's window, saves its picture to file and returns the exit code.
int takeScreenshot(QApplication& app, DevSession& session, DevHostWindow& window, const QString& file) {
    int exitCode = 1;
    Screenshotter shooter(&session, &window, file);
    QObject::connect(&shooter, &Screenshotter::sglFinished, &app, [&exitCode](bool shot, const QString& why) {
        if (!shot)
            fail(QStringLiteral("screenshot failed: %1").arg(why));
        exitCode = shot ? 0 : 1;
        QCoreApplication::quit();
    });
    // Watching starts before the window opens: the plugin's first request goes out as it opens.
    shooter.start(screenshotTimeoutMs);
    if (!session.pluginHost()->showWindow())
        return fail(QStringLiteral("the plugin did not open its window"));
    app.exec();
    return exitCode;
}

// The host's description and options, in the parser and returned.
HostOptions describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Development host for the paid-message plugin, with a sandbox server and live room."));
    HostOptions options = hostOptions();
    parser.addOptions(options.all());
    return options;
}

QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("livetool-devhost"));

    // Everything about the command line is settled before the application object exists, so that help and
    // mistakes need no display.
    QCommandLineParser parser;
    const HostOptions options = describeOptions(parser);

    if (!parser.parse(argumentList(argc, argv)))
        return fail(QStringLiteral("%1 See --help.").arg(parser.errorText()));
    if (parser.isSet(options.help)) {
        std::fputs(helpText(parser, options.all()).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'. See --help.")
                        .arg(parser.positionalArguments().first()));

    DevSession::Options sessionOptions;
    QString error;
    const bool screenshot = parser.isSet(options.shot);
    if (!readSessionOptions(parser, options, sessionOptions, error) || !choosePlatform(screenshot, error))
        return fail(error);

    previousHandler = qInstallMessageHandler(explainPlatformFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setQuitOnLastWindowClosed(false);
    startLog();

    DevSession session;
    if (!session.start(sessionOptions, &error))
        return fail(error);
    DevHostWindow window(&session);
    window.show();
    if (!screenshot)
        return app.exec();
    return takeScreenshot(app, session, window, parser.value(options.shot));
}
