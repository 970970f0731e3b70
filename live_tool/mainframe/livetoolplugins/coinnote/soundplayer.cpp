/*
 * Holds one process-wide player pointer, null until installed, without owning it.
 */
#include "soundplayer.h"

namespace {

SoundPlayer* replacement = nullptr;

} // namespace

SoundPlayer* SoundPlayer::installed() {
    return replacement;
}

void SoundPlayer::install(SoundPlayer* player) {
    replacement = player;
}
