#!/usr/bin/env bash
# Builds the window benchmark and prints its figures (ratios and maxima,
# never a verdict).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DKIN_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_window kin-search >/dev/null
KIN_BUILD_DIR=$build QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_window"

# The window against kin-search under Content on the shared corpora, when
# they were made (bench/search/run.sh makes them): KIN_BENCH_DIR holds them.
corpora=${KIN_BENCH_DIR:-${TMPDIR:-/tmp}/kin-bench}
for corpus in mixed-20000 samesize-20000 bigfiles-40 manysmall-200000; do
    [ -f "$corpora/$corpus/.done" ] || continue
    rounds=5; [ "$corpus" = manysmall-200000 ] && rounds=3
    KIN_BUILD_DIR=$build QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_window" \
        --corpus "$corpora/$corpus/source" "$corpora/$corpus/target" content "$rounds"
done
