#pragma once

#include <QObject>
#include <QtGlobal>

class ChimePlayer;

// When a new paid message is heard: only while the streamer has the sound on, at most once a second, and
// never for the list of an opening (it brings what came while the window was closed, not what arrives).
// Plays through the installed SoundPlayer, else the module's chime; times by CoinNoteClock. GUI thread only.
class NewMessageSound : public QObject {
    Q_OBJECT

public:
    // Sounds closer together than this are dropped.
    static constexpr int minGapMs = 1000;

    // Reads whether the sound is on from the streamer's settings.
    explicit NewMessageSound(QObject* parent = nullptr);

    bool isOn() const { return on; }
    // Switched by the streamer: kept in the settings for the next run.
    void setOn(bool value);
    // The window opens: the next list is the opening's.
    void openingStarted();
    // A list is shown that brought `arrived` messages no list had before.
    void listShown(int arrived);

private:
    void play();

    bool on = false;
    bool opening = false;
    bool played = false;
    qint64 lastPlayedMs = 0;
    ChimePlayer* chime = nullptr;
};
