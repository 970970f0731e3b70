// Answers that never end, against the real HTTP library: a server on loopback streams one answer in chunks
// as fast as it can, as an error page (HTTP 500) and as a success (HTTP 200). Prints, per case and run, the
// code, the time to the failure against the 3 s limit the module gives, and the process's peak resident
// memory during the exchange (the peak is reset before each run). The request is the list's, whose answer
// may be long (48 MiB): the peak's goal is 200 MiB for the whole process.
#include "netrove.h"
#include "netroveconfig.h"
#include "privatebenchenvironment.h"
#include "rawloopbackserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

using namespace Zentrin::Netrove;

namespace {

qint64 peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Writing 5 to clear_refs starts the peak again from what is resident now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QCoreApplication app(argc, argv);
    constexpr int runs = 5;
    constexpr int timeoutMs = 3000;
    constexpr double peakGoalMiB = 200;
    std::printf("%-10s %4s %8s %10s %12s %s\n", "answer", "run", "code", "ms", "peak MiB", "(<= 200 MiB)");
    for (const std::string status : {"500 Internal Server Error", "200 OK"}) {
        RawLoopbackServer server([status](const std::string&, const RawLoopbackServer::Send& send) {
            if (!send("HTTP/1.1 " + status +
                      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            const std::string chunk = "10000\r\n" + std::string(65536, 'x') + "\r\n";
            while (send(chunk)) {
            }
        });
        configure(
            {server.url(QString()), QStringLiteral("815"), QStringLiteral("bench"), QStringLiteral("t")});
        for (int run = 1; run <= runs; ++run) {
            std::unique_ptr<HttpRequester> requester(
                static_cast<HttpRequester*>(GetDllInstance()->createObject(KindRequester)));
            resetPeak();
            QElapsedTimer clock;
            clock.start();
            int code = 1;
            qint64 ms = -1;
            requester->request(
                7, QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage"), {{"room_id", 815}},
                [&](int got, const QString&, int) {
                    code = got;
                    ms = clock.elapsed();
                    app.quit();
                },
                1, timeoutMs);
            QTimer::singleShot(4 * timeoutMs, &app, &QCoreApplication::quit);
            app.exec();
            // The requester goes with its connections: what Qt still holds for it counts too.
            requester.reset();
            const double peakMiB = double(peakKiB()) / 1024.0;
            std::printf("%-10s %4d %8d %10lld %12.1f %s\n", status.substr(0, 3).c_str(), run, code, ms,
                        peakMiB, peakMiB <= peakGoalMiB ? "PASS" : "MISS");
        }
    }
    return 0;
}
