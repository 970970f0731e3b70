#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder of the caller's own, made the process's temporary location (TMPDIR) as it is made, so
// that what the code under test keeps there stays in it. Made before the application object when the code
// fixes its folders once per process. Not restored when it goes: tests set it once. Without a folder the
// process stops at once: nothing the code under test writes may land in the shared location.
class PrivateTempDir {
public:
    PrivateTempDir();

    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
};
