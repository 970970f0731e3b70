#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Runs this program again as a child process and reads its reports, lines on standard output that start
// with "@", split at spaces. A child that goes longer than the cap without a report is stopped: a fill that
// never returns to the event loop cannot be stopped from inside. Standard error passes through.
class CappedChild {
public:
    struct Outcome {
        QList<QStringList> reports;
        bool stopped = false;
        // Resident memory of the child when it was stopped, in KiB; -1 when it was not.
        qint64 residentAtStopKiB = -1;
        int exitCode = -1;
    };

    // `onReport` sees each report as it comes.
    static Outcome run(const QStringList& arguments, int capMs,
                       const std::function<void(const QStringList&)>& onReport);
    // The same with another program (a sibling benchmark's child).
    static Outcome run(const QString& program, const QStringList& arguments, int capMs,
                       const std::function<void(const QStringList&)>& onReport);
};
