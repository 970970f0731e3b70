#pragma once

#include "soundplayer.h"

#include <QObject>

class QSoundEffect;

// The module's own short chime, from its resources, through Qt Multimedia's sound effect. Made on the first
// sound, so a streamer who never switches the sound on loads no audio back end. Where the back end reports
// no audio output it plays nothing and says nothing; the output is asked for again at each sound.
class ChimePlayer : public QObject, public SoundPlayer {
    Q_OBJECT

public:
    explicit ChimePlayer(QObject* parent = nullptr);
    ~ChimePlayer() override;

    void play() override;

private:
    QSoundEffect* effect = nullptr;
};
