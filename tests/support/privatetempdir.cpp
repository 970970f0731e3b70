/*
 * Checks that the folder exists before exporting its path as TMPDIR.
 */
#include "privatetempdir.h"

#include <QFile>

PrivateTempDir::PrivateTempDir() {
    if (!dir.isValid())
        qFatal("no private temporary folder: %s", qPrintable(dir.errorString()));
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
}
