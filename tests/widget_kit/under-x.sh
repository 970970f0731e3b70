#!/bin/sh
# Runs a test under a private X server (Xvfb) on the xcb platform, with openbox as its window manager when the
# first argument is --wm: what a window manager does with a new window is only seen there.
#   under-x.sh [--wm] TEST [ARGS...]
set -eu
# Under the sanitizers, the xcb platform's D-Bus connection and the unloaded xcb plugin leave allocations of
# their own at exit that no suppression can name (the plugin's frames are gone by then); the leaks of the same
# cases are checked in the offscreen run.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
if [ "${1:-}" = "--wm" ]; then
    shift
    exec xvfb-run -a -s "-screen 0 1024x600x24" "$0" --inside-wm "$@"
fi
if [ "${1:-}" = "--inside-wm" ]; then
    shift
    openbox >/dev/null 2>&1 &
    wm=$!
    trap 'kill "$wm" 2>/dev/null || true' EXIT
    # openbox owns the screen once it has set its supporting window; until then a window would be unmanaged.
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { echo "openbox did not start" >&2; exit 1; }
        sleep 0.1
    done
    QT_QPA_PLATFORM=xcb "$@"
    exit $?
fi
if [ "${1:-}" = "--inside" ]; then
    shift
    QT_QPA_PLATFORM=xcb exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x600x24" "$0" --inside "$@"
