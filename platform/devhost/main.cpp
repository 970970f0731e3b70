/*
 * Reads and checks the command line, prepares Qt's platform and the log, then starts the session
 * and shows the host window. A normal run stays in the event loop; a screenshot run also opens the
 * plugin's window, waits for the screenshotter to finish and turns its result into the exit code.
 * The order matters: options are settled first, the platform is chosen before the application
 * object is made, and the session is up before the windows that use it.
 */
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

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("livetool-devhost"));

    // Everything about the command line is settled before the application object exists, so that help and
    // mistakes need no display.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development host for the paid-message plugin, with a sandbox server and live room."));
    const QString defaultModule = DevSession::defaultModulePath();
    const QCommandLineOption moduleOption(
        QStringLiteral("module"),
        QStringLiteral("The plugin module to load (default: %1).").arg(defaultModule), QStringLiteral("PATH"),
        defaultModule);
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("Use this server instead of the sandbox (default: none; the sandbox runs)."),
        QStringLiteral("URL"));
    const QCommandLineOption userOption(QStringLiteral("user-id"),
                                        QStringLiteral("The streamer's user id (default: 815)."),
                                        QStringLiteral("ID"), QStringLiteral("815"));
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("The sandbox's port on 127.0.0.1 (default: a free one)."),
        QStringLiteral("PORT"));
    const QCommandLineOption shotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Open the plugin's window offscreen, save a picture of it over the host window, and "
                       "exit (default: none; the window shows on the display)."),
        QStringLiteral("FILE.png"));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show these options and exit."));
    const QList<QCommandLineOption> options{moduleOption, serverOption, userOption,
                                            portOption,   shotOption,   helpOption};
    parser.addOptions(options);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // parse() only records errors, whereas process() would need the application object and would
    // print and exit by itself. The list starts with the program name, which parse() skips.
    if (!parser.parse(arguments))
        return fail(QStringLiteral("%1 See --help.").arg(parser.errorText()));
    if (parser.isSet(helpOption)) {
        std::fputs(helpText(parser, options).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'. See --help.")
                        .arg(parser.positionalArguments().first()));

    DevSession::Options sessionOptions;
    sessionOptions.modulePath = parser.value(moduleOption);
    bool ok = false;
    sessionOptions.userId = parser.value(userOption).toInt(&ok);
    // toInt clears ok for text that is no number or does not fit an int; zero and negative ids are
    // refused separately. The default of 815 passes through the same check.
    if (!ok || sessionOptions.userId <= 0)
        return fail(QStringLiteral("--user-id needs a positive whole number"));
    if (parser.isSet(portOption)) {
        // The value is read as an int and checked before it is narrowed: cast straight to quint16,
        // 70000 would wrap to 4464 and pass for a valid port.
        const int port = parser.value(portOption).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--port needs a number from 1 to 65535"));
        sessionOptions.port = static_cast<quint16>(port);
    }
    if (parser.isSet(serverOption)) {
        const QUrl url(parser.value(serverOption), QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty())
            return fail(QStringLiteral("--server needs an http or https address"));
        sessionOptions.serverUrl = parser.value(serverOption);
    }

    const bool screenshot = parser.isSet(shotOption);
    // A platform the user has set is kept, and then the display check is skipped too, since that
    // platform may not need one. The variable has to be set before QApplication is made, which is
    // when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (screenshot)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else if (!hasDisplay())
            return fail(QStringLiteral("no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
                                       "not set); %1")
                            .arg(QLatin1String(displayHint)));
    }

    // The handler is in place only while the application object is made; left installed, it would
    // report any later fatal message as a missing display.
    previousHandler = qInstallMessageHandler(explainPlatformFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    // Closing the last window does not end the event loop; it runs until something calls quit().
    QApplication::setQuitOnLastWindowClosed(false);

    const QString logPath = QDir::temp().filePath(QStringLiteral("livetool-devhost.log"));
    kx::setLogFile(logPath.toStdString());
    std::fprintf(stderr, "livetool-devhost: logging to %s\n",
                 QDir::toNativeSeparators(logPath).toLocal8Bit().constData());

    // Declared before the window and the screenshotter, which both hold a pointer to it, so that
    // it is destroyed after them.
    DevSession session;
    QString error;
    if (!session.start(sessionOptions, &error))
        return fail(error);

    DevHostWindow window(&session);
    window.show();

    if (!screenshot)
        return app.exec();

    // Starts as failure, so a loop that ends without a result from the screenshotter does not
    // count as success.
    int exitCode = 1;
    Screenshotter shooter(&session, &window, parser.value(shotOption));
    // Capturing exitCode by reference works because main is still inside app.exec() when the loop
    // delivers the result. The value fail returns is not used here; the call only prints the
    // reason.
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
