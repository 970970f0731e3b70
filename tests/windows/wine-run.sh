#!/usr/bin/env bash
# Runs one Windows program under Wine, as CTest's emulator: in the prefix that under-wine.sh made
# (WINEPREFIX), without a display or Wine's debug output, with the MinGW C++ runtime's DLLs on its path.
set -euo pipefail
: "${WINEPREFIX:?run through tests/windows/under-wine.sh}"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
export WINEPATH="$runtime;/usr/x86_64-w64-mingw32/lib"
wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
exec "$wine64" "$@"
