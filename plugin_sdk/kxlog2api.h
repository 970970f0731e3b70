#pragma once

// KXLOG2_API marks what the log library exports: dllexport while the library is built, dllimport where it
// is used (unless KXLOG2_STATIC is defined), default visibility on ELF. The build generates the macros.
#include "kxlog2_export.h"
