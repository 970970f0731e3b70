#include "newmessagesound.h"
#include "chimeplayer.h"
#include "coinnoteclock.h"
#include "soundsetting.h"

NewMessageSound::NewMessageSound(QObject* parent)
    : QObject(parent)
    , on(SoundSetting::isOn()) {}

void NewMessageSound::setOn(bool value) {
    if (value == on)
        return;
    on = value;
    SoundSetting::setOn(on);
}

void NewMessageSound::openingStarted() {
    opening = true;
}

void NewMessageSound::listShown(int arrived) {
    const bool openingList = opening;
    opening = false;
    if (!on || openingList || arrived <= 0)
        return;
    const qint64 now = CoinNoteClock::current().nowMs();
    if (played && now - lastPlayedMs < minGapMs)
        return;
    played = true;
    lastPlayedMs = now;
    play();
}

void NewMessageSound::play() {
    if (SoundPlayer* replacement = SoundPlayer::installed()) {
        replacement->play();
        return;
    }
    if (!chime)
        chime = new ChimePlayer(this);
    chime->play();
}
