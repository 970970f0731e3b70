#include "kxlog2.h"
#include "privatebenchenvironment.h"
#include "soakdriver.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

namespace {

int positive(const QCommandLineParser& parser, const QCommandLineOption& option, const char* what) {
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value <= 0) {
        std::fprintf(stderr, "coinnote_soak: --%s needs a positive whole number\n", what);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Soak of the paid-message plugin in the development host: viewers pin, the streamer deletes the "
        "top row, resident memory is sampled."));
    parser.addHelpOption();
    const QCommandLineOption durationOption(QStringLiteral("duration"), QStringLiteral("Seconds to run."),
                                            QStringLiteral("SECONDS"), QStringLiteral("600"));
    const QCommandLineOption pinOption(QStringLiteral("pins-per-sec"),
                                       QStringLiteral("Viewer pins a second."), QStringLiteral("N"),
                                       QStringLiteral("20"));
    const QCommandLineOption recallOption(QStringLiteral("recalls-per-sec"),
                                          QStringLiteral("Deletes of the top row a second."),
                                          QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption sampleOption(QStringLiteral("sample"),
                                          QStringLiteral("Seconds between memory samples."),
                                          QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Write the log records to this file (default: none)."),
                                       QStringLiteral("FILE"), QStringLiteral("/dev/null"));
    parser.addOptions({durationOption, pinOption, recallOption, sampleOption, logOption});
    parser.process(app);

    SoakDriver::Options options;
    options.durationSec = positive(parser, durationOption, "duration");
    options.pinsPerSec = positive(parser, pinOption, "pins-per-sec");
    options.recallsPerSec = positive(parser, recallOption, "recalls-per-sec");
    options.sampleSec = positive(parser, sampleOption, "sample");
    kx::setLogFile(parser.value(logOption).toStdString());

    int exitCode = 1;
    SoakDriver driver(options);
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
