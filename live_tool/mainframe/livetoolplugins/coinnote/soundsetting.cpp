#include "soundsetting.h"

#include <QSettings>
#include <QString>

namespace {

// Named here rather than through the application's names, which belong to the host.
QSettings moduleSettings() {
    return QSettings(QStringLiteral("CoinNote"), QStringLiteral("CoinNote"));
}

const QString key = QStringLiteral("newMessageSound");

} // namespace

bool SoundSetting::isOn() {
    return moduleSettings().value(key, false).toBool();
}

void SoundSetting::setOn(bool on) {
    moduleSettings().setValue(key, on);
}
