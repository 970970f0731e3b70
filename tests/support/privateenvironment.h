#pragma once

#include "privatetempdir.h"

class QProcessEnvironment;

// A private temporary folder and no sign-in values from the developer's environment (NETROVE_BASE_URL,
// NETROVE_USER_ID, NETROVE_ACCESS_TOKEN), which would override what a test configures. For runs of the
// real HTTP library; the test doubles read no environment.
class PrivateEnvironment {
public:
    PrivateEnvironment();

    // Only the sign-in values, for tests that keep their files elsewhere.
    static void clearNetroveOverrides();
    // The same for the environment a test hands to a process it starts.
    static void clearNetroveOverrides(QProcessEnvironment& environment);

    const PrivateTempDir& tempDir() const { return dir; }

private:
    PrivateTempDir dir;
};
