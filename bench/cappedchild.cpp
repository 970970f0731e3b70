/*
 * Runs a program as a child process under a cap on its silence, not on its whole run time: each
 * report restarts the clock. The calling thread blocks until the child has ended or been killed,
 * and onReport is called on that thread in between. A child that cannot be started gives an
 * untouched Outcome, with exit code -1 and stopped false.
 */
#include "cappedchild.h"

#include "residentmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

CappedChild::Outcome CappedChild::run(const QStringList& arguments, int capMs,
                                      const std::function<void(const QStringList&)>& onReport) {
    return run(QCoreApplication::applicationFilePath(), arguments, capMs, onReport);
}

CappedChild::Outcome CappedChild::run(const QString& program, const QStringList& arguments, int capMs,
                                      const std::function<void(const QStringList&)>& onReport) {
    Outcome outcome;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments, QIODevice::ReadOnly);
    if (!child.waitForStarted())
        return outcome;

    const auto takeLines = [&] {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (!line.startsWith(QLatin1Char('@')))
                continue;
            const QStringList report = line.mid(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            outcome.reports.append(report);
            onReport(report);
        }
    };

    QElapsedTimer sinceReport;
    sinceReport.start();
    while (child.state() != QProcess::NotRunning) {
        const int before = outcome.reports.size();
        takeLines();
        if (outcome.reports.size() != before)
            sinceReport.restart();
        const qint64 left = capMs - sinceReport.elapsed();
        if (left <= 0) {
            // The memory has to be read before the kill, as it is gone with the process.
            outcome.residentAtStopKiB = residentKiBOf(child.processId());
            outcome.stopped = true;
            child.kill();
            child.waitForFinished(-1);
            return outcome;
        }
        // Waits for a second at most, so that the child's state and the cap are looked at again
        // even when no output comes.
        child.waitForReadyRead(int(std::min<qint64>(left, 1000)));
    }
    // The last lines may have arrived together with the exit, after the loop's last read.
    takeLines();
    outcome.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return outcome;
}
