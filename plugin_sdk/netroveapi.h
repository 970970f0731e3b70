#pragma once

// NETROVE_API marks what the HTTP library exports: dllexport while the library is built, dllimport where
// it is used (unless NETROVE_STATIC is defined), default visibility on ELF. The build generates the macros.
#include "netrove_export.h"
