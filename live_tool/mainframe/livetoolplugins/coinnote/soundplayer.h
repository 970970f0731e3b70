#pragma once

// What plays the new-message sound. The module plays its own chime (ChimePlayer); a host or a test that must
// not make a sound, or wants to hear of each one, puts a player of its own in place. GUI thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    virtual void play() = 0;

    // The player put in place of the module's own, or null.
    static SoundPlayer* installed();
    // Puts `player` in place (not owned); null gives the module its own chime back.
    static void install(SoundPlayer* player);
};
