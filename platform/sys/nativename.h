#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace sys {

// A Qt path as this layer takes names: the bytes QFile gives the system on POSIX, UTF-8 on Windows (where
// QFile's 8-bit names are the ANSI code page, which loses every letter outside it).
class NativeName {
public:
    static std::string of(const QString& path) {
#ifdef _WIN32
        return path.toStdString();
#else
        return QFile::encodeName(path).toStdString();
#endif
    }
};

} // namespace sys
