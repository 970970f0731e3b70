#pragma once

#include <QString>

// What every benchmark process sets up before QApplication: TMPDIR pointed at a fresh private folder (the
// module fixes its avatar folder once per process), no sign-in values from the environment overriding the
// sandbox's, the offscreen platform unless one is given, and log records to /dev/null. The folder goes when
// this does.
class PrivateBenchEnvironment {
public:
    PrivateBenchEnvironment();
    ~PrivateBenchEnvironment();
    PrivateBenchEnvironment(const PrivateBenchEnvironment&) = delete;
    PrivateBenchEnvironment& operator=(const PrivateBenchEnvironment&) = delete;

private:
    QString dir;
};
