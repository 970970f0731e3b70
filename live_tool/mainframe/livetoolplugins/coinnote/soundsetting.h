#pragma once

// Whether the streamer wants the new-message sound, kept across runs in the user's settings under the
// module's name ("CoinNote"). Off until switched on.
class SoundSetting {
public:
    static bool isOn();
    static void setOn(bool on);
};
