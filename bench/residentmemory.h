#pragma once

#include <QtGlobal>

// Resident set size of this process, from /proc/self/status (VmRSS), in KiB; -1 where it cannot be read.
qint64 residentKiB();
// The same for the process `pid`, this one when negative.
qint64 residentKiBOf(qint64 pid);
// A field of this process's /proc/self/status given in KiB ("VmRSS:", "VmHWM:"); -1 where it cannot be read.
qint64 statusKiB(const char* field);
// The same after handing freed heap pages back to the system, so that only memory still in use counts.
qint64 trimmedResidentKiB();
