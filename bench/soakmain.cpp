/*
 * Turns the command line into the soak's options, opens the log file and runs the driver inside
 * the application that times GUI turns. The order matters: the private environment comes before
 * the application, and the log is set before the driver exists. The event loop then runs until the
 * driver signals its exit code, which becomes the program's. A number that cannot be used ends the
 * program with 2, and a log or a driver that cannot be set up ends it with 1.
 */
#include "kxlog2.h"
#include "privatebenchenvironment.h"
#include "soakdriver.h"
#include "soakturnclock.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {

int positive(const QCommandLineParser& parser, const QCommandLineOption& option, const char* what) {
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    // toInt leaves ok false for empty text, for text such as "5x" and for numbers beyond an int,
    // so these are refused together with 0 and negatives.
    if (!ok || value <= 0) {
        std::fprintf(stderr, "coinnote_soak: --%s needs a positive whole number\n", what);
        std::exit(2);
    }
    return value;
}

QCommandLineOption numberOption(const char* name, const char* description, const char* value) {
    return QCommandLineOption(QLatin1String(name), QLatin1String(description), QStringLiteral("N"),
                              QLatin1String(value));
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    SoakTurnClock app(argc, argv);
    // Closing the host's window must not end the run; the loop is left through sglFinished below.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Soak of the paid-message plugin in the development host: viewers pin and messages are recalled "
        "through the sandbox's HTTP, the room held near its size, the sandbox restarted at intervals; the "
        "process, the log on disk and the GUI thread are sampled."));
    parser.addHelpOption();
    const QCommandLineOption duration = numberOption("duration", "Seconds to run.", "600");
    const QCommandLineOption pins = numberOption("pins-per-sec", "Viewer pins a second.", "50");
    const QCommandLineOption recalls = numberOption("recalls-per-sec", "Recalls a second.", "50");
    const QCommandLineOption room = numberOption("room", "Messages the room is held near.", "1000");
    const QCommandLineOption sample = numberOption("sample", "Seconds between samples.", "30");
    const QCommandLineOption restart =
        numberOption("restart-every", "Seconds between sandbox restarts.", "300");
    const QCommandLineOption logOption(
        QStringLiteral("log"), QStringLiteral("The log file (default: one in the run's private folder)."),
        QStringLiteral("FILE"));
    parser.addOptions({duration, pins, recalls, room, sample, restart, logOption});
    // process() exits by itself on --help and on an unknown option, so the lines below see a
    // parsed command line.
    parser.process(app);

    SoakDriver::Options options;
    options.durationSec = positive(parser, duration, "duration");
    options.pinsPerSec = positive(parser, pins, "pins-per-sec");
    options.recallsPerSec = positive(parser, recalls, "recalls-per-sec");
    options.roomSize = positive(parser, room, "room");
    options.sampleSec = positive(parser, sample, "sample");
    options.restartSec = positive(parser, restart, "restart-every");
    options.logPath = parser.isSet(logOption) ? parser.value(logOption)
                                              : QDir::temp().filePath(QStringLiteral("coinnote-soak.log"));
    if (!kx::setLogFile(options.logPath.toStdString()))
        return 1;

    // Stays 1 unless the driver signals a code. Declared before the driver, since the lambda below
    // writes to it by reference.
    int exitCode = 1;
    // The driver is on the stack although it has a parent: declared after app, it is destroyed
    // first and leaves the parent's children, so app does not delete it again.
    SoakDriver driver(options, &app);
    QObject::connect(&driver, &SoakDriver::sglFinished, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::quit();
    });
    QString error;
    if (!driver.start(&error)) {
        std::fprintf(stderr, "coinnote_soak: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    app.exec();
    return exitCode;
}
