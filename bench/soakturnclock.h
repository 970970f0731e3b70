#pragma once

#include <QApplication>
#include <QByteArray>

// The soak's application: times every event the GUI thread delivers from its own loop (nested deliveries
// count in the outer one), so that the longest turn of the thread between two samples can be read.
class SoakTurnClock : public QApplication {
public:
    SoakTurnClock(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The longest turn since the last call, in microseconds, and what it delivered (the receiver's class
    // and the event's type); starts the next interval. Turns in which the soak's own code ran are left out.
    qint64 takeLongestUs(QByteArray* what = nullptr);
    // The longest of the turns left out, likewise.
    qint64 takeLongestOwnUs();
    // Called by the soak's own code: the turn it runs in is the soak's, not the stack's under test.
    void markOwnTurn() { ownTurn = true; }

private:
    // The GUI thread's alone.
    int depth = 0;
    qint64 longestNs = 0;
    qint64 longestOwnNs = 0;
    bool ownTurn = false;
    QByteArray longestWhat;
};
