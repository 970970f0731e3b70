#include "plantedfolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

bool PlantedFolder::make(const QString& path, int mode) {
    const QByteArray name = QFile::encodeName(path);
    // chmod after mkdir: the umask would take bits off the mode given to mkdir.
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0;
}

QStringList PlantedFolder::entries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
