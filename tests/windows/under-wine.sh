#!/usr/bin/env bash
# Runs the Windows build's suites (tests/windows) under Wine: a fresh prefix in a private temporary folder,
# booted first (a prefix's first start does its set-up, which a suite must not wait on), no display, no
# Wine debug output; the prefix's Wine server is stopped and the folder removed at the end.
# Usage: under-wine.sh BUILD_FOLDER
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/coinnote-wine.XXXXXX")"
export WINEPREFIX="$prefix/prefix" WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
finish() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap finish EXIT
timeout 300 "$wine64" wineboot --init >/dev/null 2>&1
"$wineserver" -w
cd "$build"
ctest --output-on-failure
