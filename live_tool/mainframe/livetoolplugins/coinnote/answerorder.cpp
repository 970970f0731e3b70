#include "answerorder.h"

quint64 AnswerOrder::configSent() {
    return lastConfigSerial = ++lastSerial;
}

quint64 AnswerOrder::listSent() {
    return lastListSerial = ++lastSerial;
}

quint64 AnswerOrder::switchSent(bool on) {
    // Before any answer, what the server has is what the switch showed before this first click.
    if (lastSwitchSerial == 0 && confirmedSerial == 0)
        confirmedOn = !on;
    lastSwitchSerial = ++lastSerial;
    lastSwitchOn = on;
    unansweredSwitchSerials.insert(lastSwitchSerial);
    return lastSwitchSerial;
}

bool AnswerOrder::configAnswered(quint64 serial, bool on) {
    // A switch click sent after this request knows better than its answer.
    if (lastSwitchSerial >= serial || confirmedSerial >= serial)
        return false;
    confirmedOn = on;
    confirmedSerial = serial;
    confirmedBySwitch = false;
    return true;
}

AnswerOrder::SwitchVerdict AnswerOrder::switchAnswered(quint64 serial, bool on, SwitchAnswer answer) {
    unansweredSwitchSerials.remove(serial);
    SwitchVerdict verdict;
    verdict.show = true;
    for (const quint64 unanswered : qAsConst(unansweredSwitchSerials))
        verdict.show = verdict.show && unanswered < serial;
    const bool ok = answer == SwitchAnswer::Accepted;
    // An answer to an older request than the one that set the known state says nothing newer, except that an
    // accepted switch outranks a configuration read: the read may have been served before the switch took
    // effect. Nothing readable says nothing at all: the known state stays.
    const bool newer = serial > confirmedSerial || (ok && !confirmedBySwitch);
    if (ok && newer) {
        confirmedOn = on;
        confirmedSerial = qMax(confirmedSerial, serial);
        confirmedBySwitch = true;
    }
    verdict.accepted = ok && newer;
    verdict.on = confirmedOn;
    return verdict;
}
