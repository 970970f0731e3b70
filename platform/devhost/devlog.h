#pragma once

#include <QString>

// One KXLog2 record from the development host; the macros below fill in the writing statement's place.
// The file is named from the top of the source tree, as the module's records name theirs.
void devLog(const char* file, int line, int level, const QString& text);

#define DEVLOG_INFO(text) devLog(__FILE__, __LINE__, kx::LoglevelInfo, (text))
#define DEVLOG_WARNING(text) devLog(__FILE__, __LINE__, kx::LoglevelWarning, (text))
