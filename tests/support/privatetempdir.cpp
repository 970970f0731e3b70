#include "privatetempdir.h"

#include <QFile>

PrivateTempDir::PrivateTempDir() {
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
}
