#pragma once

#include <memory>

class PrivateEnvironment;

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
    // The tests' own private folder and cleared sign-in values.
    std::unique_ptr<PrivateEnvironment> environment;
};
