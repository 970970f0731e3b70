#pragma once

#include <QSet>
#include <QtGlobal>

// The rule of answer order for the manager's three requests: answers may come in any order, and each must be
// weighed against what the window already shows. Every request gets the next serial number; the known switch
// state and the request that reported it decide whether an answer still says something new. A plain value,
// on the GUI thread like the manager that holds it; it sends nothing and shows nothing.
class AnswerOrder {
public:
    // What a switch answer said: nothing readable, a refusal, or an acceptance.
    enum class SwitchAnswer { Unreadable, Refused, Accepted };

    // What the switch answer means for the window.
    struct SwitchVerdict {
        // False while a later click still waits for its answer: the switch shows that click until then.
        bool show = false;
        // The server took this very request and nothing newer contradicts it.
        bool accepted = false;
        // The state the server is known to have.
        bool on = false;
    };

    // Each returns the serial of the request going out.
    quint64 configSent();
    quint64 listSent();
    // `on` is what the click asked for; before any answer the server is taken to have the other state.
    quint64 switchSent(bool on);

    // The latest request of each kind, for answers that come without their serial.
    quint64 latestConfig() const { return lastConfigSerial; }
    quint64 latestList() const { return lastListSerial; }
    quint64 latestSwitch() const { return lastSwitchSerial; }
    bool latestSwitchOn() const { return lastSwitchOn; }

    // Only the answer to the latest configuration request acts; an earlier one (an earlier opening's) would
    // act on a window that has asked again since.
    bool isLatestConfig(quint64 serial) const { return serial == lastConfigSerial; }
    // A configuration answer that says `on`. True when it moves the switch: no click and no other answer
    // went out after its request.
    bool configAnswered(quint64 serial, bool on);

    // A list older than the one on screen would bring back what the newer one removed.
    bool listIsStale(quint64 serial) const { return serial < appliedListSerial; }
    void listShown(quint64 serial) { appliedListSerial = serial; }

    SwitchVerdict switchAnswered(quint64 serial, bool on, SwitchAnswer answer);

    // Whether any answer or click has told the state yet, and the state.
    bool stateKnown() const { return confirmedSerial != 0 || lastSwitchSerial != 0; }
    bool knownOn() const { return confirmedOn; }

    // Whether the window may show the switch as known: not from an opening, nor from a switch exchange that
    // ended without a readable answer, until a configuration answer says what the server has. Known before
    // the first opening, when nothing is shown. The dialog reads it here.
    void openingStarted() { shownKnown = false; }
    void switchOutcomeLost() { shownKnown = false; }
    // A configuration answer was read and accepted.
    void configAnswerCame() { shownKnown = true; }
    bool switchShownKnown() const { return shownKnown; }

private:
    quint64 lastSerial = 0;
    quint64 lastConfigSerial = 0;
    quint64 lastListSerial = 0;
    quint64 appliedListSerial = 0;
    quint64 lastSwitchSerial = 0;
    bool lastSwitchOn = false;
    // The switch requests still waiting for their answer.
    QSet<quint64> unansweredSwitchSerials;
    // The switch state the server last reported, and the request that reported it.
    bool confirmedOn = false;
    quint64 confirmedSerial = 0;
    bool confirmedBySwitch = false;
    bool shownKnown = true;
};
