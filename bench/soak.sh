#!/bin/sh
# Soak of the paid-message plugin in the development host: the sandbox server, the real module through
# its loader and the real HTTP and log libraries, offscreen. Viewers pin paid messages through the
# sandbox's /sandbox/pin endpoint while the streamer deletes the topmost row (delete, then confirm), which
# sends the recall through the live room. Resident memory is sampled every minute; the run fails if the
# driver crashes or the recalls stop.
#
#   bench/soak.sh [BUILD_DIR] [SECONDS] [PINS_PER_SEC] [RECALLS_PER_SEC]
#
# Defaults: build directory ./build, 600 seconds, 20 pins and 20 recalls a second.
set -eu

build_dir=${1:-build}
duration=${2:-600}
pins=${3:-20}
recalls=${4:-20}
driver="$build_dir/bench/coinnote_soak"

if [ ! -x "$driver" ]; then
    echo "soak.sh: $driver not found; build the tree first (ninja -C $build_dir coinnote_soak)" >&2
    exit 2
fi

QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM

echo "soak.sh: ${duration}s, $pins pins/s, $recalls recalls/s"
status=0
"$driver" --duration "$duration" --pins-per-sec "$pins" --recalls-per-sec "$recalls" --sample 60 || status=$?
if [ "$status" -gt 128 ]; then
    echo "soak.sh: FAILED: the driver died of signal $((status - 128))" >&2
elif [ "$status" -ne 0 ]; then
    echo "soak.sh: FAILED: the window stopped working (exit $status)" >&2
else
    echo "soak.sh: passed"
fi
exit "$status"
