#include "chimeplayer.h"

#include <QSoundEffect>
#include <QUrl>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QAudioDevice>
#include <QMediaDevices>
#else
#include <QAudioDeviceInfo>
#endif

namespace {

bool hasAudioOutput() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return !QMediaDevices::defaultAudioOutput().isNull();
#else
    return !QAudioDeviceInfo::defaultOutputDevice().isNull();
#endif
}

} // namespace

ChimePlayer::ChimePlayer(QObject* parent)
    : QObject(parent) {}

ChimePlayer::~ChimePlayer() = default;

void ChimePlayer::play() {
    // Without an output the effect would try, fail and complain on every sound.
    if (!hasAudioOutput())
        return;
    if (!effect) {
        effect = new QSoundEffect(this);
        // Quieter than full scale: it plays over the stream's own sound.
        effect->setVolume(0.6f);
        effect->setSource(QUrl(QStringLiteral("qrc:/default/NewMessage.wav")));
    }
    // Loaded in the background: a sound asked for before that plays once it is in.
    effect->play();
}
