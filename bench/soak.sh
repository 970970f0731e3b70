#!/bin/sh
# Soak of the paid-message plugin in the development host: the sandbox server, the real module through its
# loader and the real HTTP and log libraries, offscreen, the plugin's window open. Viewers pin paid messages
# and messages are recalled through the sandbox's HTTP endpoints (/sandbox/pin, /sandbox/recall), the room
# held near its size; the sandbox is restarted every RESTART seconds, after which the rows must equal the
# server's room within 2 s. Every SAMPLE seconds the driver prints RSS, threads, descriptors, the log's
# bytes on disk, the GUI thread's longest turn, list requests, time-outs and false toasts; at the end a
# table and its goals. The run fails if the driver crashes or a goal is missed.
#
#   bench/soak.sh [BUILD_DIR] [SECONDS] [PINS_PER_SEC] [RECALLS_PER_SEC] [ROOM] [RESTART] [SAMPLE]
#
# Defaults: build directory ./build, 600 seconds, 50 pins and 50 recalls a second, a room of 1000, a
# restart every 300 s, a sample every 30 s.
set -eu

build_dir=${1:-build}
duration=${2:-600}
pins=${3:-50}
recalls=${4:-50}
room=${5:-1000}
restart=${6:-300}
sample=${7:-30}
driver="$build_dir/bench/coinnote_soak"

if [ ! -x "$driver" ]; then
    echo "soak.sh: $driver not found; build the tree first (ninja -C $build_dir coinnote_soak)" >&2
    exit 2
fi

QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM

echo "soak.sh: ${duration}s, $pins pins/s, $recalls recalls/s, room $room, restart every ${restart}s"
status=0
"$driver" --duration "$duration" --pins-per-sec "$pins" --recalls-per-sec "$recalls" --room "$room" \
    --restart-every "$restart" --sample "$sample" || status=$?
if [ "$status" -gt 128 ]; then
    echo "soak.sh: FAILED: the driver died of signal $((status - 128))" >&2
elif [ "$status" -ne 0 ]; then
    echo "soak.sh: FAILED: a goal was missed or the window stopped working (exit $status)" >&2
else
    echo "soak.sh: passed"
fi
exit "$status"
