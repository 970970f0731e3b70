#!/usr/bin/env bash
# Builds the libFuzzer configuration if needed and runs the fuzz targets in parallel.
#
#   tests/fuzz/run_fuzzers.sh [seconds per target, default 600]
#
# Environment:
#   BUILD_DIR   the clang build folder (default /tmp/build-coinnote-fuzz)
#   WORK_DIR    scratch folder for working corpora, crashers and logs (default: a new temporary folder)
#   TARGETS     the targets to run (default: all seven)
#   MAX_LEN     the largest input in bytes (default 65536)
#   MERGE=1     afterwards, add to the committed corpus only the new inputs that bring new coverage
#
# The build is configured as
#   CC=clang CXX=clang++ cmake -S <repo> -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     -DCOINNOTE_FUZZ=ON -DCOINNOTE_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
# so that the whole module is built with AddressSanitizer and UBSan and carries coverage for the engine; the
# fuzz targets themselves link -fsanitize=fuzzer,address,undefined.
#
# The committed corpus is only read: each run works on a copy, so runs never pollute it.
set -euo pipefail

SECONDS_PER_TARGET="${1:-600}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO="$(cd "$HERE/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-/tmp/build-coinnote-fuzz}"
WORK_DIR="${WORK_DIR:-$(mktemp -d /tmp/coinnote-fuzzrun-XXXXXX)}"
TARGETS="${TARGETS:-fuzz_config_reply fuzz_list_reply fuzz_long_list_reply fuzz_switch_reply fuzz_live_message fuzz_answer_decoder fuzz_picture_decoder}"
MAX_LEN="${MAX_LEN:-65536}"
JOBS="${JOBS:-6}"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$REPO" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCOINNOTE_FUZZ=ON -DCOINNOTE_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
# shellcheck disable=SC2086
ninja -C "$BUILD_DIR" -j"$JOBS" $TARGETS

# Leaks are looked for in a pass of their own after the runs (below): the suppressions that keep out the
# leaks of Qt and fontconfig need full allocation stacks, which would slow the fuzzing itself sevenfold.
# A repo-wide suppression file, when there is one, is used together with ours.
SUPP="$WORK_DIR/lsan.supp"
mkdir -p "$WORK_DIR"
cat "$HERE/lsan.supp" >"$SUPP"
[ -f "$REPO/lsan.supp" ] && cat "$REPO/lsan.supp" >>"$SUPP"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

echo "working in $WORK_DIR; $SECONDS_PER_TARGET s per target"
pids=()
for target in $TARGETS; do
    mkdir -p "$WORK_DIR/$target/corpus" "$WORK_DIR/$target/crashes"
    cp "$HERE/corpus/$target/"* "$WORK_DIR/$target/corpus/"
    # Crashers are kept in the run's folder; regression inputs are read as seeds too. The sanitizer's own
    # check at exit is off as well, or its report of Qt's leaks would count as a crash.
    ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "$BUILD_DIR/tests/fuzz/$target" "$WORK_DIR/$target/corpus" "$HERE/regressions/$target" \
        -dict="$HERE/coinnote.dict" -max_len="$MAX_LEN" -max_total_time="$SECONDS_PER_TARGET" \
        -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 -detect_leaks=0 \
        -artifact_prefix="$WORK_DIR/$target/crashes/" >"$WORK_DIR/$target/log.txt" 2>&1 &
    pids+=($!)
done

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

# Every input of the final working corpora once more, now with leak checks; a leak stops the pass of that
# target and is kept with the crashers.
for target in $TARGETS; do
    ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
        LSAN_OPTIONS="suppressions=$SUPP:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
        "$BUILD_DIR/tests/fuzz/$target" -runs=0 -detect_leaks=1 -max_len="$MAX_LEN" \
        -artifact_prefix="$WORK_DIR/$target/crashes/" "$WORK_DIR/$target/corpus" \
        "$HERE/regressions/$target" >"$WORK_DIR/$target/leaks.txt" 2>&1 || status=1
done

echo
printf '%-20s %12s %8s %8s %8s %8s %6s\n' target executions exec/s cov ft crashes leaks
for target in $TARGETS; do
    log="$WORK_DIR/$target/log.txt"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
    speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || echo "?")
    ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || echo "?")
    crashes=$(find "$WORK_DIR/$target/crashes" -type f ! -name 'leak-*' | wc -l)
    leaks=$(find "$WORK_DIR/$target/crashes" -type f -name 'leak-*' | wc -l)
    printf '%-20s %12s %8s %8s %8s %8s %6s\n' "$target" "$runs" "$speed" "$cov" "$ft" "$crashes" "$leaks"
done

if [ "${MERGE:-0}" = 1 ]; then
    for target in $TARGETS; do
        # Only inputs that add coverage over the committed ones are added, so the committed set stays small.
        "$BUILD_DIR/tests/fuzz/$target" -merge=1 -max_len="$MAX_LEN" -detect_leaks=0 \
            "$HERE/corpus/$target" "$WORK_DIR/$target/corpus" >>"$WORK_DIR/$target/merge.txt" 2>&1
    done
    echo "merged new inputs into $HERE/corpus (review and commit them)"
fi

echo "logs and crashers: $WORK_DIR"
exit $status
